#pragma once

#include <functional>

#include <QString>

// A dataset that knows nothing of its data: the owner answers through events. A report's data
// band is repeated once per record; text boxes read fields through GetValue.
class TpgDataset {
public:
    explicit TpgDataset(QString name = {}) : Name(std::move(name)) {}
    virtual ~TpgDataset() = default;

    QString Name; // looked up by the report's dataset variables

    std::function<void(TpgDataset*)> OnFirst;
    std::function<void(TpgDataset*)> OnNext;
    std::function<void(TpgDataset*, bool& eof)> OnCheckEOF;
    std::function<void(TpgDataset*, const QString& field, QString& value)> OnGetValue;

    // Rewinds only once between reads: every GetValue and Next clears the mark, so the next
    // pass over a data band starts from the first record again.
    void Init();
    void First();
    void Next();
    bool Eof();
    QString GetValue(const QString& Field);

    bool initialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

// The form forms use; it only publishes the events.
using TpgUserDataset = TpgDataset;
