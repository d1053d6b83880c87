#pragma once

#include <memory>

#include "app/docwindow/frmdokbase.h"

class QLabel;
class TDokLoader;
class TDokReport;
class TDokServices;

// A document read from a file or a database value, shown as its print image. It can be saved
// to a file; editing and issuing belong to the workflow's own window.
class TFrmDokView : public TFrmDokBase {
    Q_OBJECT
public:
    explicit TFrmDokView(std::shared_ptr<TDokServices> services = nullptr, QWidget* parent = nullptr);
    ~TFrmDokView() override;

    // Throw KvError when the document cannot be read.
    void OpenFromFile(const QString& fileName);
    void OpenFromStream(const QByteArray& value);

    TDokSprzedazy* Dok() const override;
    TpgPreview* Preview() const override { return m_preview; }
    void SaveToFile(const QString& fileName) override;
    void ReMakeReport() override;

private:
    void loaded();

    std::unique_ptr<TDokLoader> m_loader;
    std::unique_ptr<TDokReport> m_report;
    TpgPreview* m_preview = nullptr;
    QLabel* m_header = nullptr;
};
