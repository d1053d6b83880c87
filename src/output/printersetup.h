#pragma once

#include <memory>

#include <QMarginsF>
#include <QString>

class QPrinter;

// The printer chosen in the print set-up dialog and its settings, kept between sessions in
// "PrinterSetup.cfg" in the per-user data folder (the caller passes the folder).
class PrinterSetup {
public:
    explicit PrinterSetup(QString folder);
    ~PrinterSetup();

    static QString fileName() { return QStringLiteral("PrinterSetup.cfg"); }
    QString filePath() const;

    QPrinter* printer() const { return m_printer.get(); }

    // Loads the file when it exists. A file that cannot be read or understood is deleted and
    // the defaults apply; returns whether stored settings were applied.
    bool load();
    // Writes the printer's settings; throws KvError when the file cannot be written.
    void save() const;
    // Back to the system's default printer and settings (the same printer object).
    void reset();

private:
    QString m_folder;
    std::unique_ptr<QPrinter> m_printer;
    QMarginsF m_defaultMargins;
    int m_defaultResolution = 0;
};
