/*
 * Shows help topics in a text browser that does not follow links by itself. Each click goes to
 * linkClicked(), which sorts links by scheme: topics and page names end in ShowTopic(), web and
 * mail addresses go to the desktop. ShowTopic() takes the finished page from THelpTopics, and the
 * style sheet that page links is answered by loadResource().
 */
#include "app/shell/helpwindow.h"

#include <QStyle>
#include <QDesktopServices>
#include <QToolBar>
#include <QUrl>

#include "app/shell/helptopics.h"

QVariant THelpBrowser::loadResource(int type, const QUrl& name)
{
    // Only the last part of the address is compared, so the style sheet is found whatever base the
    // relative link is resolved against.
    if (type == QTextDocument::StyleSheetResource && name.fileName() == QLatin1String("default.css"))
        return THelpTopics::StyleSheet();
    // Only the program's own texts are shown: nothing is read from disk or the network.
    if (type == QTextDocument::ImageResource && name.scheme() == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, name);
    return {};
}

THelpWindow::THelpWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("Pomoc"));
    m_browser = new THelpBrowser(this);
    // With link opening off the browser only emits anchorClicked. Otherwise it would try to load
    // an address such as "topic:Main" as a document, for which loadResource() returns nothing.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::linkClicked);
    setCentralWidget(m_browser);
    QToolBar* tb = addToolBar(QStringLiteral("Nawigacja"));
    tb->setMovable(false);
    QAction* back = tb->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Wstecz"));
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    back->setEnabled(false);
    QAction* home = tb->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Spis treści"));
    connect(home, &QAction::triggered, this, [this] { ShowTopic(QStringLiteral("Main")); });
    resize(720, 560);
}

void THelpWindow::ShowTopic(const QString& key)
{
    const THelpTopics& topics = THelpTopics::Instance();
    // The key is remembered even when no such topic exists; the page then says so and the window
    // title stays plain "Pomoc".
    m_topic = key;
    m_browser->setHtml(topics.RenderPage(key));
    const THelpTopics::Topic* t = topics.Find(key);
    setWindowTitle(t && !t->Title.isEmpty() ? QStringLiteral("Pomoc") + QStringLiteral(" - ") + t->Title
                                            : QStringLiteral("Pomoc"));
}

void THelpWindow::ShowPage(const QString& pageName)
{
    ShowTopic(THelpTopics::TopicOfPage(pageName));
}

// "topic:Numery" has the path "Numery", which is already a key. "untNumery.html" has no scheme and
// is mapped by ShowPage(), and a fragment after "#" is not part of path(). Links of other kinds
// are ignored.
void THelpWindow::linkClicked(const QUrl& url)
{
    if (url.scheme() == QLatin1String("topic"))
        ShowTopic(url.path());
    else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
             url.scheme() == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
    else if (url.scheme().isEmpty() && url.path().endsWith(QLatin1String(".html")))
        ShowPage(url.path());
}
