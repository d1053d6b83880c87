/*
 * Shows the progress of a long database job in one window and carries the user's wish to stop back
 * to the job. The job calls the returned function with its kind, a phase and amounts; the function
 * picks the Polish texts for the kind, moves the bar and answers true to go on or false after
 * "Przerwij". The dialog is built at the first call and its pointer is shared by the copies of the
 * function, so the calls of one job meet the same window. Phase ppUnpreparing closes it, and a
 * later call with another phase builds a new one.
 */
#include "app/dialogs/dbprogressdlg.h"

#include <memory>

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>

namespace {

// TextsOf fills these by position, so the order here must match the literals there. The stage
// texts end in a blank because the stage name is appended to them.
struct Texts {
    QString title, preparing, starting, stage, stageEnd, finishing, finished;
};

const Texts& TextsOf(TProgressKind kind)
{
    static const Texts replication{QStringLiteral("Replikacja bazy danych"),
                                   QStringLiteral("Trwa przygotowanie replikacji."),
                                   QStringLiteral("Rozpoczynanie replikacji."),
                                   QStringLiteral("Replikacja tabeli: "),
                                   QStringLiteral("Replikacja tabeli zakończona: "),
                                   QStringLiteral("Kończenie replikacji."),
                                   QStringLiteral("Replikacja zakończona.")};
    static const Texts import{QStringLiteral("Import danych"),
                              QStringLiteral("Trwa przygotowanie do importu danych."),
                              QStringLiteral("Rozpoczynanie importu danych."),
                              QStringLiteral("Import skryptu: "),
                              QStringLiteral("Import skryptu zakończony: "),
                              QStringLiteral("Kończenie importu danych."),
                              QStringLiteral("Import danych zakończony.")};
    static const Texts backup{QStringLiteral("Kopia zapasowa bazy danych"),
                              QStringLiteral("Trwa przygotowanie kopii zapasowej."),
                              QStringLiteral("Rozpoczynanie kopii zapasowej."),
                              QStringLiteral("Kopiowanie: "),
                              QStringLiteral("Skopiowano: "),
                              QStringLiteral("Kończenie kopii zapasowej."),
                              QStringLiteral("Kopia zapasowa zakończona.")};
    static const Texts compact{QStringLiteral("Kompaktowanie bazy danych"),
                               QStringLiteral("Trwa przygotowanie do kompaktowania bazy danych."),
                               QStringLiteral("Rozpoczynanie kompaktowania bazy danych."),
                               QStringLiteral("Kompaktowanie: "),
                               QStringLiteral("Skompaktowano: "),
                               QStringLiteral("Kończenie kompaktowania bazy danych."),
                               QStringLiteral("Kompaktowanie bazy danych zakończone.")};
    switch (kind) {
    case pkCompact: return compact;
    case pkDataMove: return replication;
    case pkScriptImport: return import;
    case pkBackup: break;
    }
    return backup;
}

// Bars count in thousandths so that byte counts above the int range fit.
int Scaled(qint64 done, qint64 total)
{
    // Multiplying before dividing keeps the fraction: 1 of 3 gives 333. An amount past the total
    // stops at 1000, and a total of zero or less gives 0 instead of a division by zero.
    return total > 0 ? static_cast<int>(qBound(qint64(0), done * 1000 / total, qint64(1000))) : 0;
}

} // namespace

TProgressEvent MakeDbProgressWindow(QWidget* parent)
{
    // Copies of the returned function share this one pointer. QPointer turns null when the dialog
    // is destroyed, so the test below cannot meet a dangling window.
    auto dlg = std::make_shared<QPointer<QProgressDialog>>();
    QPointer<QWidget> owner(parent);
    return [dlg, owner](TProgressKind kind, TProgressPhase phase, const QString& name, qint64 done,
                        qint64 total) -> bool {
        const Texts& t = TextsOf(kind);
        if (!*dlg) {
            // Nothing is open to be closed, so no window is built just to vanish again.
            if (phase == ppUnpreparing)
                return true;
            auto* d = new QProgressDialog(owner);
            d->setObjectName(QStringLiteral("TfrmDbProgress"));
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->setWindowModality(Qt::ApplicationModal);
            d->setCancelButtonText(QStringLiteral("Przerwij"));
            // QProgressDialog otherwise waits a few seconds before it shows itself.
            d->setMinimumDuration(0);
            // The bar reaches 1000 at the end of a stage, not of the job; with auto reset or auto
            // close the window would go after the first stage.
            d->setAutoReset(false);
            d->setAutoClose(false);
            d->setMinimumWidth(420);
            d->setRange(0, 1000);
            d->setValue(0);
            *dlg = d;
        }
        QProgressDialog* d = *dlg;
        d->setWindowTitle(t.title);
        switch (phase) {
        case ppPreparing:
            d->setLabelText(t.preparing);
            d->setRange(0, 1000);
            d->setValue(0);
            d->show();
            break;
        case ppStarting: d->setLabelText(t.starting); break;
        case ppStageBegin:
            d->setLabelText(t.stage + name);
            d->setValue(0);
            break;
        case ppProgress:
            if (!name.isEmpty() && !d->labelText().endsWith(name))
                d->setLabelText(t.stage + name);
            // An unknown amount: the bar only shows that the work goes on.
            if (total <= 0) {
                d->setRange(0, 0);
                d->setValue(0);
            } else {
                d->setRange(0, 1000);
                d->setValue(Scaled(done, total));
            }
            break;
        case ppStageEnd:
            d->setLabelText(t.stageEnd + name);
            d->setValue(1000);
            break;
        case ppFinishing: d->setLabelText(t.finishing); break;
        case ppUnpreparing:
            d->setLabelText(t.finished);
            // The close also deletes the dialog (WA_DeleteOnClose), so the pointer is dropped at
            // once. QProgressDialog counts a close as a cancel, which is why this branch answers
            // true without asking wasCanceled().
            d->close();
            *dlg = nullptr;
            return true;
        }
        if (!d->isVisible())
            d->show();
        // The job holds the calling thread, so without this the window would not paint and a click
        // on "Przerwij" would not arrive before the answer is read.
        QApplication::processEvents();
        return !d->wasCanceled();
    };
}
