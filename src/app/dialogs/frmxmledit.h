#pragma once

#include <functional>

#include <QDialog>

class QPlainTextEdit;

// The plain text editor of a stored document's XML. "OK" hands the text to `store`, which shows
// its own failure and returns false to keep the editor open; "Load" and "Save" read and write
// the scratch file "template.txt" of the per-user data folder.
class TfrmXmlEdit : public QDialog {
    Q_OBJECT
public:
    TfrmXmlEdit(const QString& text, const QString& dataFolder, std::function<bool(const QString&)> store,
                QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return m_edit; }
    bool Changed() const;
    void Ok();
    void LoadTemplate();
    void SaveTemplate();

protected:
    void done(int result) override;

private:
    QString templatePath() const;

    QPlainTextEdit* m_edit = nullptr;
    QString m_original;
    QString m_dataFolder;
    std::function<bool(const QString&)> m_store;
    bool m_asked = false;
};
