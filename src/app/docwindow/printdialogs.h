#pragma once

#include <functional>

#include <QDialog>

#include "output/dokform.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSpinBox;

// The print dialog of the document window. A document carrying the original/copy mark is
// printed as original, copy, both or on self-copying paper; any other as a number of unmarked
// copies. Both variants let the user narrow the pages, open the printer set-up and, when amounts
// can also be shown in PLN, print one sheet without them.
class TfrmPrintDok : public QDialog {
    Q_OBJECT
public:
    struct TOptions {
        bool OrigCopy = true;            // the mark is shown: original/copy choices
        int PagesCount = 1;
        bool ConversionPossible = false; // enables the "without conversion" tick box
        bool WithoutConversion = false;  // its stored state
        bool PrinterSetupEnabled = true;
        std::function<void()> PrinterSetup;
        // With a printer, "Ustawienia drukarki..." opens the system print dialog on it: the
        // printer, the pages and the number of copies or sets chosen there fill this dialog.
        QPrinter* Printer = nullptr;
        std::function<void()> PrinterChanged;   // the printer was chosen (store the set-up)
        std::function<int(QDialog&)> Exec;      // runs the system dialog; the default is exec()
    };

    explicit TfrmPrintDok(const TOptions& options, QWidget* parent = nullptr);

    // What the pressed button asked for.
    TPrintChoice Choice() const { return m_choice; }
    int Copies() const { return m_copies; }
    // How many times the original/copy choice is printed (the copies of the system dialog).
    int Sets() const { return m_sets; }
    // The page list typed by the user; empty for all pages.
    QString Pages() const;
    // The state of the tick box (kept as the program setting whatever the button).
    bool WithoutConversion() const;

    QCheckBox* PageSelect() const { return m_pageSelect; }
    QLineEdit* PageList() const { return m_pageList; }
    QCheckBox* ConversionBox() const { return m_conversion; }
    QSpinBox* CopiesBox() const { return m_copiesBox; }
    QLabel* PrinterLabel() const { return m_printerLabel; }
    QLabel* SetsLabel() const { return m_setsLabel; }
    // The button of a choice (nullptr when this variant has none).
    QPushButton* Button(const QString& caption) const;

private:
    void addChoice(const QString& caption, TPrintChoice choice, int copies, QWidget* box);
    void choosePrinter();
    void showPrinter();

    TPrintChoice m_choice = TPrintChoice::OriginalOnly;
    int m_copies = 1;
    int m_sets = 1;
    TOptions m_options;
    QLabel* m_printerLabel = nullptr;
    QLabel* m_setsLabel = nullptr;
    QCheckBox* m_pageSelect = nullptr;
    QLineEdit* m_pageList = nullptr;
    QCheckBox* m_conversion = nullptr;
    QSpinBox* m_copiesBox = nullptr;
    QList<QPushButton*> m_buttons;
};

// "Wybór stron do wydruku": what to print for every document of a customer-group issue. The
// buttons only record the choice; the documents are printed as they are issued.
class TfrmGroupPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroupPrint(std::function<void()> printerSetup, bool printerSetupEnabled, QWidget* parent = nullptr);

    TGroupPrintChoice Choice() const { return m_choice; }
    QPushButton* Button(const QString& caption) const;

private:
    TGroupPrintChoice m_choice;
    QList<QPushButton*> m_buttons;
};

class QComboBox;

// "Ustawienia drukarki": the printer of the set-up and its paper. OK applies both to the
// printer; the caller stores the set-up.
class TfrmPrinterSetup : public QDialog {
    Q_OBJECT
public:
    // printers: the names to choose from (the system's printers).
    TfrmPrinterSetup(QPrinter* printer, const QStringList& printers, QWidget* parent = nullptr);

    QComboBox* PrinterBox() const { return m_printerBox; }
    QComboBox* PaperBox() const { return m_paperBox; }
    QComboBox* OrientationBox() const { return m_orientationBox; }
    // Runs the system page set-up dialog ("Marginesy..."); the default is exec().
    std::function<int(QDialog&)> Exec;

private:
    void apply();
    void pageSetup();
    void showPaper();

    QPrinter* m_printer;
    QComboBox* m_printerBox = nullptr;
    QComboBox* m_paperBox = nullptr;
    QComboBox* m_orientationBox = nullptr;
};
