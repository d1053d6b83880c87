#pragma once

#include <functional>

#include "document/modelsettings.h"
#include "output/layoutsettings.h"

class QDialog;
class QPrinter;
class QWidget;
class TSettings;
class TVariableList;
class TfrmDok;
struct TGroupPrintChoice;

// The print layout's settings: the program settings, and from the database settings whether the
// issuer signs on the right.
TLayoutSettings LayoutSettingsFrom(const TSettings& program, const TVariableList* dbMain);
// The few program settings the document model reads.
TModelSettings ModelSettingsFrom(const TSettings& program);

// What the print command needs from the program around the window.
struct TDokPrintEnv {
    TSettings* Program = nullptr;    // keeps the "without conversion" tick box
    TVariableList* DbMain = nullptr; // the remembered answer to the not-issued question
    std::function<void()> PrinterSetup;
    bool PrinterSetupEnabled = true;
    // The printer of the set-up: the print dialog chooses it, its pages and copies through the
    // system print dialog, and PrinterChanged stores the choice.
    QPrinter* Printer = nullptr;
    std::function<void()> PrinterChanged;
    QWidget* Parent = nullptr;       // the dialogs centre over it
    // Runs a dialog modally (the program's and the system print dialog) and returns its result;
    // the default is exec(). Tests answer here.
    std::function<int(QDialog&)> Exec;
};

// The print command of a document window: the question for a document not issued yet, the
// print dialog of the document's kind, then the print jobs. Errors are shown; returns whether
// anything was sent to the printer.
bool PrintDokWindow(TfrmDok& window, const TDokPrintEnv& env);

// The dialog of a customer-group issue; false when cancelled.
bool AskGroupPrint(TGroupPrintChoice& choice, const TDokPrintEnv& env);
