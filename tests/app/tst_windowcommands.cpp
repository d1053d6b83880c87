#include <memory>

#include <QAction>
#include <QWidget>
#include <QtTest>

#include "app/widgets/windowcommands.h"
#include "document/kverror.h"

namespace {

enum class TestCmd { Zapisz, Usun };

// A child window with a command table: one command that works, one that fails.
struct TestWindow : QWidget {
    int saved = 0;
    int after = 0;
    QStringList errors;
    std::unique_ptr<TWindowCommands> commands;

    TestWindow()
    {
        static constexpr TWindowCmd<TestCmd, TestWindow> kCommands[] = {
            {TestCmd::Zapisz, "actZapisz", "&Zapisz", CmdKey(Qt::CTRL | Qt::Key_S), [](TestWindow& w) { ++w.saved; }},
            {TestCmd::Usun, "actUsun", "&Usuń", 0,
             [](TestWindow&) { throw KvError(QStringLiteral("Nie można usunąć „Łódź & Syn 50%_”."), QStringLiteral("detail")); }},
        };
        commands = std::make_unique<TWindowCommands>(
            this, TWindowCommands::Options{[this](const QString& m) { errors << m; }, [this] { ++after; },
                                           Qt::WidgetWithChildrenShortcut});
        commands->Build(kCommands, *this);
    }
};

} // namespace

class TestWindowCommands : public QObject {
    Q_OBJECT
private slots:
    // The rows become the window's actions with their names, captions and shortcuts; both
    // lookups find them, and run-time commands join the same lookup.
    void tableMakesTheActions()
    {
        TestWindow w;
        QAction* save = (*w.commands)[TestCmd::Zapisz];
        QVERIFY(save);
        QCOMPARE(save->objectName(), QStringLiteral("actZapisz"));
        QCOMPARE(save->text(), QStringLiteral("&Zapisz"));
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(save->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QVERIFY((*w.commands)[TestCmd::Usun]->shortcut().isEmpty());
        QVERIFY(w.actions().contains(save));
        QCOMPARE(w.commands->Find(QStringLiteral("actUsun")), (*w.commands)[TestCmd::Usun]);
        QVERIFY(!w.commands->Find(QStringLiteral("actBrak")));
        int similar = 0;
        QAction* extra = w.commands->Add(QStringLiteral("actPodobny3"), QStringLiteral("Faktura"), [&similar] { ++similar; });
        QCOMPARE(w.commands->Find(QStringLiteral("actPodobny3")), extra);
        QCOMPARE(w.commands->Actions().size(), 3);
        extra->trigger();
        QCOMPARE(similar, 1);
    }

    // A failing command shows its Polish message (never the detail) and leaves the window
    // working: the state is recomputed after it as after any other command.
    void failedCommandShowsItsMessage()
    {
        TestWindow w;
        (*w.commands)[TestCmd::Usun]->trigger();
        QCOMPARE(w.errors, QStringList{QStringLiteral("Nie można usunąć „Łódź & Syn 50%_”.")});
        QCOMPARE(w.after, 1);
        (*w.commands)[TestCmd::Zapisz]->trigger();
        QCOMPARE(w.saved, 1);
        QCOMPARE(w.after, 2);
        QCOMPARE(w.errors.size(), 1);
    }
};

QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
