/*
 * Shared helpers give the program's dialogs the same number fields, OK and cancel buttons, column
 * chooser, help key and remembered window bounds. Bounds and help reach the outside through
 * TDialogHooks, whose empty members are skipped. KeepBounds() installs an event filter that calls
 * PlaceDialog() at each showing and stores the bounds when the dialog finishes;
 * FormSettingsHooks() supplies hooks that read and write them through the settings manager.
 */
#include "app/docwindow/dokdialogenv.h"

#include <QAction>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "storage/settingsmanager.h"

// The result is 0 both for an empty field and for a typed 0, so a caller that must tell them apart
// passes emptyIsZero = false and reads ok. Blanks alone count as empty.
Money FieldMoney(const QLineEdit* edit, bool* ok, bool emptyIsZero)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        if (ok)
            *ok = emptyIsZero;
        return {};
    }
    return Money::fromInput(text, ok);
}

// An empty field reads as a valid 0 here, so it clears the mark. Clearing sets an empty style
// sheet, which also drops any other style given to the field itself.
void MarkNumberField(QLineEdit* edit)
{
    bool ok = true;
    FieldMoney(edit, &ok);
    edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { border: 1px solid #c00000; }"));
    edit->setToolTip(ok ? QString()
                        : QStringLiteral("To nie jest liczba. Wpisz kwotę, np. 1 234,56 albo 1234.56."));
}

QString FieldNumberMessage(const QString& caption)
{
    return QStringLiteral("Niepoprawna wartość w polu \"%1\"").arg(caption);
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog)
{
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    b->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    b->button(QDialogButtonBox::Ok)->setDefault(true);
    b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    QObject::connect(b, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return b;
}

// The answer has one entry per caption, in caption order, so the caller can match it to its
// columns by index.
std::optional<QList<bool>> ChooseColumnsDialog(QWidget* parent, const QStringList& captions, const QList<bool>& shown,
                                               const std::function<int(QDialog&)>& exec)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("frmColumns"));
    dlg.setWindowTitle(QStringLiteral("Wybór kolumn tabeli"));
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("lstKolumny"));
    for (int c = 0; c < captions.size(); ++c) {
        auto* item = new QListWidgetItem(captions.at(c), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // value() gives false past the end of the list: three captions with two states leave the
        // third box unchecked.
        item->setCheckState(shown.value(c) ? Qt::Checked : Qt::Unchecked);
    }
    QDialogButtonBox* buttons = OkCancelButtons(&dlg);
    auto* lay = new QVBoxLayout(&dlg);
    lay->addWidget(new QLabel(QStringLiteral("Oznacz kolumny które mają się wyświetlać"), &dlg));
    lay->addWidget(list);
    lay->addWidget(buttons);
    dlg.resize(340, 520);
    if ((exec ? exec(dlg) : dlg.exec()) != QDialog::Accepted)
        return std::nullopt;
    QList<bool> chosen;
    for (int c = 0; c < list->count(); ++c)
        chosen << (list->item(c)->checkState() == Qt::Checked);
    return chosen;
}

// The slot is emptied before the cancel function runs, so code reached from it already sees no
// running request and a nested call returns false.
bool CancelRequest(TCancel& slot)
{
    if (!slot)
        return false;
    TCancel cancel = std::move(slot);
    slot = nullptr;
    cancel();
    return true;
}

void PlaceDialog(QWidget* dialog, const TDialogHooks& hooks)
{
    // Over the main window, also for a dialog opened from another dialog.
    QWidget* p = dialog->parentWidget();
    // Climbs to the outermost parent; a dialog without a parent is not centred at all.
    while (p && p->parentWidget())
        p = p->parentWidget();
    if (p) {
        const QRect r = p->frameGeometry();
        // For a window at x = 100 that is 1000 wide, a dialog of 400 goes to 100 + 600 / 2 = 400.
        dialog->move(r.left() + (r.width() - dialog->width()) / 2, r.top() + (r.height() - dialog->height()) / 2);
    }
    // Comes last so that stored bounds win over the centring.
    if (hooks.RestoreBounds)
        hooks.RestoreBounds(dialog);
}

namespace {

// The dialog owns its keeper, so both go together. The hooks are copied: later changes to the
// caller's hooks do not reach a dialog that already has a keeper.
class TBoundsKeeper : public QObject {
public:
    TBoundsKeeper(QWidget* dialog, const TDialogHooks& hooks) : QObject(dialog), m_hooks(hooks) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Spontaneous events come from minimizing and restoring, not from the program.
        if (event->type() == QEvent::Show && !event->spontaneous())
            PlaceDialog(static_cast<QWidget*>(watched), m_hooks);
        // False lets the event go on to the dialog, which still has to handle its own showing.
        return false;
    }

    TDialogHooks m_hooks;
};

} // namespace

void KeepBounds(QDialog* dialog, const TDialogHooks& hooks)
{
    auto* keeper = new TBoundsKeeper(dialog, hooks);
    dialog->installEventFilter(keeper);
    // Stored when the dialog is closed, never while it is being destroyed.
    QObject::connect(dialog, &QDialog::finished, keeper, [dialog, keeper] {
        if (keeper->m_hooks.StoreBounds)
            keeper->m_hooks.StoreBounds(dialog);
    });
}

void InstallHelp(QWidget* dialog, const TDialogHooks* hooks, const QString& topic, QDialogButtonBox* buttons)
{
    // Only the pointer is captured, so the hooks must outlive the dialog; null is allowed and
    // makes help do nothing.
    const auto show = [hooks, topic] {
        if (hooks && hooks->ShowHelp)
            hooks->ShowHelp(topic);
    };
    auto* f1 = new QAction(dialog);
    f1->setObjectName(QStringLiteral("actPomoc"));
    f1->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works whichever field of the window has the focus.
    f1->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(f1, &QAction::triggered, dialog, show);
    dialog->addAction(f1);
    if (buttons) {
        QPushButton* b = buttons->addButton(QStringLiteral("Pomoc"), QDialogButtonBox::HelpRole);
        b->setObjectName(QStringLiteral("btnPomoc"));
        // Push buttons in a dialog are auto-default; without this, Enter on the focused help
        // button would open help instead of going to OK.
        b->setAutoDefault(false);
        b->setToolTip(QStringLiteral("Pomoc (F1)"));
        QObject::connect(b, &QPushButton::clicked, dialog, show);
    }
}

TDialogHooks FormSettingsHooks(TSettingsManager& settings, std::function<void(const QString& topic)> showHelp)
{
    TDialogHooks h;
    h.ShowHelp = std::move(showHelp);
    // The hooks keep a pointer to the settings manager, so it must live longer than every copy of
    // them.
    TSettingsManager* m = &settings;
    h.RestoreBounds = [m](QWidget* w) {
        const QScreen* screen = w->screen();
        const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 900);
        // When nothing is returned the window keeps its present geometry. The key is the
        // meta-object's class name, so windows that are plain QDialog objects would share one
        // entry.
        if (const std::optional<QRect> r =
                m->LoadFormBounds(QString::fromLatin1(w->metaObject()->className()), w->geometry(), desktop, false))
            w->setGeometry(*r);
    };
    h.StoreBounds = [m](QWidget* w) { m->SaveFormBounds(QString::fromLatin1(w->metaObject()->className()), w->geometry()); };
    return h;
}

QDateEdit* DateBox(QWidget* parent, const char* objectName)
{
    // Qt starts the box at 2000-01-01 until the caller sets a date.
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(objectName));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
