#pragma once

#include <functional>
#include <cstddef>

#include <QList>
#include <QString>

class QAction;
class QWidget;

// A combined key for a table row.
constexpr int CmdKey(QKeyCombination key)
{
    return key.toCombined();
}

// One row of a child window's command table: the window's own id, the action's object name
// (tests, key maps and the after-issue tasks find actions by it), caption, shortcut and handler.
template <typename Id, typename W>
struct TWindowCmd {
    Id Cmd;
    const char* Name;
    const char* Caption;
    int Key; // combined key, 0: none
    void (*Run)(W&);
};

// The actions of one child window, made from its table. One lookup (by id, or by object name for
// callers outside), and one place where a handler's KvError becomes the message the window shows.
class TWindowCommands {
public:
    struct Options {
        std::function<void(const QString&)> ShowError; // the Polish message of a failed command
        std::function<void()> After;                   // run after every command (menus follow the state)
        Qt::ShortcutContext Context = Qt::WindowShortcut;
    };
    TWindowCommands(QWidget* owner, Options options);
    ~TWindowCommands();

    template <typename Id, typename W, std::size_t N>
    void Build(const TWindowCmd<Id, W> (&rows)[N], W& window)
    {
        for (const auto& r : rows)
            add(int(r.Cmd), QLatin1String(r.Name), QString::fromUtf8(r.Caption), r.Key,
                [&window, run = r.Run] { run(window); });
    }
    // A command made at run time (numbered lists such as "actPodobny3"); it has no id.
    QAction* Add(const QString& name, const QString& caption, std::function<void()> handler);

    template <typename Id>
    QAction* operator[](Id id) const
    {
        return byId(int(id));
    }
    QAction* Find(const QString& objectName) const;
    const QList<QAction*>& Actions() const { return m_actions; }

private:
    QAction* add(int id, const QString& name, const QString& caption, int key, std::function<void()> handler);
    QAction* byId(int id) const;

    QWidget* m_owner;
    Options m_options;
    QList<QAction*> m_actions;
    QList<int> m_ids;
};
