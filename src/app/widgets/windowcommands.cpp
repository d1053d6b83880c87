/*
 * Turns table rows and run-time requests into QActions on one window, keeping each action and its
 * id at the same index of two parallel lists that the lookups read, and wrapping its handler so
 * that errors and the follow-up step are dealt with in one place.
 */
#include "app/widgets/windowcommands.h"

#include <QAction>
#include <QWidget>

#include "document/kverror.h"

TWindowCommands::TWindowCommands(QWidget* owner, Options options) : m_owner(owner), m_options(std::move(options)) {}

TWindowCommands::~TWindowCommands() = default;

QAction* TWindowCommands::Add(const QString& name, const QString& caption, std::function<void()> handler)
{
    return add(-1, name, caption, 0, std::move(handler));
}

QAction* TWindowCommands::add(int id, const QString& name, const QString& caption, int key,
                              std::function<void()> handler)
{
    auto* a = new QAction(caption, m_owner);
    a->setObjectName(name);
    if (key)
        a->setShortcut(QKeySequence(key));
    a->setShortcutContext(m_options.Context);
    // A KvError ends here, so After runs even when the handler failed; any other exception passes
    // through and skips it.
    QObject::connect(a, &QAction::triggered, m_owner, [this, handler = std::move(handler)] {
        try {
            handler();
        } catch (const KvError& e) {
            if (m_options.ShowError)
                m_options.ShowError(e.message());
        }
        if (m_options.After)
            m_options.After();
    });
    m_owner->addAction(a);
    m_actions << a;
    m_ids << id;
    return a;
}

QAction* TWindowCommands::byId(int id) const
{
    const qsizetype i = m_ids.indexOf(id);
    // Run-time actions all share the id -1, so a negative id gives null instead of the first of
    // them.
    return i < 0 || id < 0 ? nullptr : m_actions.at(i);
}

QAction* TWindowCommands::Find(const QString& objectName) const
{
    for (QAction* a : m_actions)
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}
