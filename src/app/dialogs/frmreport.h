#pragma once

#include <memory>

#include <functional>

#include <QDialog>

class QAction;
class TWindowCommands;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TpgPreview;
class TSalesReport;

// "Drukuj raport": the pages to print (all, or a list the user types) and the printer set-up.
class TfrmReportPrint : public QDialog {
    Q_OBJECT
public:
    TfrmReportPrint(int pageCount, std::function<void()> printerSetup, bool printerSetupEnabled,
                    QWidget* parent = nullptr);

    // The page list; empty for every page.
    QString Pages() const;
    QCheckBox* PageSelect() const { return m_select; }
    QLineEdit* PageList() const { return m_pages; }

private:
    QCheckBox* m_select;
    QLineEdit* m_pages;
};


// The report window's commands; their actions keep the object names of the table.
enum class TReportCmd {
    Drukuj, Pdf, Szerokosc, Jedna, Dwie, Zoom50, Zoom75, Zoom100, Zoom150, Zoom200,
    Poprzednia, Nastepna, Pomoc, Zamknij,
};

// The report window: the laid-out report in the preview with the view modes, zoom, paging,
// printing and the PDF export.
class TfrmReport : public QDialog {
    Q_OBJECT
public:
    struct TEnv {
        std::function<void()> PrinterSetup;
        bool PrinterInstalled = false;
        std::function<void(const QString& topic)> ShowHelp;
        // The save dialog of the PDF export: the chosen path, empty when cancelled.
        std::function<QString(const QString& proposed)> SaveFileName;
        // Runs the page dialog in place of exec() (tests answer here).
        std::function<int(QDialog&)> Exec;
    };

    TfrmReport(TSalesReport& report, TEnv env, QWidget* parent = nullptr);
    ~TfrmReport() override;

    TpgPreview* Preview() const { return m_preview; }
    QAction* Command(const QString& objectName) const;
    QAction* Command(TReportCmd cmd) const;
    QSpinBox* PageBox() const { return m_page; }

    void Print();
    void ExportPdf();
    void UpdateCommands();

private:
    TSalesReport& m_report;
    TEnv m_env;
    TpgPreview* m_preview;
    QSpinBox* m_page;
    std::unique_ptr<TWindowCommands> m_commands;
};
