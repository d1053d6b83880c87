#pragma once

class TfrmMain;
class TfrmExportDokSheet;
// "Eksport dokumentów...": the dialog, the questions, the save dialog and the export with a
// progress window that can be cancelled.
void RunDocumentExport(TfrmMain& main, TfrmExportDokSheet& dialog);
