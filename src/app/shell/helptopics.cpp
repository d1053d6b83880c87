/*
 * Keeps the help pages in a hash from key to topic, with a separate list holding the order of
 * registration, and turns them into complete HTML pages. The first call of Instance() reads the
 * pages in HelpFolder() through RegisterBuiltIn(), which passes each one to RegisterTopic().
 * RenderPage() then looks a key up with Find() and pours title and body into PageTemplate().
 * Titles and bodies are stored as HTML and inserted without escaping.
 */
#include "app/shell/helptopics.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "document/kverror.h"

THelpTopics& THelpTopics::Instance()
{
    static THelpTopics* topics = [] {
        auto* t = new THelpTopics;
        t->RegisterBuiltIn();
        return t;
    }();
    return *topics;
}

void THelpTopics::RegisterTopic(const QString& key, const QString& title, const QString& html)
{
    // QHash::insert would silently replace an existing topic while the key went into m_order a
    // second time, so a duplicate is refused before either container changes.
    if (m_topics.contains(key))
        throw KvError(QStringLiteral("Help topic already exists."), key);
    m_topics.insert(key, Topic{title, html});
    m_order << key;
}

const THelpTopics::Topic* THelpTopics::Find(const QString& key) const
{
    // The returned pointer refers into m_topics, so it must not be kept across a later
    // RegisterTopic, which may move the entries.
    auto it = m_topics.constFind(key);
    return it == m_topics.constEnd() ? nullptr : &it.value();
}

QString THelpTopics::FillTemplate(const QString& tmpl, const QString& title, const QString& content)
{
    static const QString tTitle = QStringLiteral("%%title%%");
    static const QString tContent = QStringLiteral("%%content%%");
    // One pass over the template: inserted texts are never scanned again, so a body that
    // happens to contain a placeholder stays as written.
    QString out;
    // Each placeholder has its own limit of ten; from the eleventh on it is copied out as ordinary
    // text.
    int titles = 0;
    int contents = 0;
    qsizetype i = 0;
    while (i < tmpl.size()) {
        // With "<h1>%%title%%</h1>" and the title "Numery", the match comes at i = 4, "Numery" is
        // appended and i moves on by 9 to 13. Near the end mid() returns a shorter string, which
        // simply fails to match.
        if (titles < 10 && tmpl.mid(i, tTitle.size()) == tTitle) {
            out += title;
            i += tTitle.size();
            ++titles;
        } else if (contents < 10 && tmpl.mid(i, tContent.size()) == tContent) {
            out += content;
            i += tContent.size();
            ++contents;
        } else {
            out += tmpl.at(i++);
        }
    }
    return out;
}

QString THelpTopics::PageTemplate()
{
    return QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"pl\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>%%title%%</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"default.css\">\n"
        "</head>\n<body>\n<h1>%%title%%</h1>\n%%content%%\n</body>\n</html>\n");
}

QString THelpTopics::StyleSheet()
{
    return QStringLiteral(
        "body { font-family: Tahoma, \"DejaVu Sans\", sans-serif; font-size: 10pt; color: #004000; "
        "background-color: #ffffff; }\n"
        "h1 { font-size: 14pt; color: #004000; }\n"
        "h2 { font-size: 12pt; color: #004000; }\n"
        "a { color: #00608a; }\n"
        "td, th { font-size: 10pt; padding: 2px 6px; }\n"
        "th { background-color: #e4efe4; text-align: left; }\n"
        "kbd { font-family: monospace; }\n");
}

QString THelpTopics::RenderPage(const QString& key) const
{
    if (const Topic* t = Find(key))
        return FillTemplate(PageTemplate(), t->Title, t->Html);
    // The key can come from a clicked link, so it is escaped before it becomes part of the HTML.
    return FillTemplate(PageTemplate(), QStringLiteral("Pomoc"),
                        QStringLiteral("<p>Brak strony pomocy dla tematu „%1”.</p>").arg(key.toHtmlEscaped()));
}

QString THelpTopics::TopicOfPage(const QString& pageName)
{
    static const QHash<QString, QString> pages = {
        {QStringLiteral("untMain.html"), QStringLiteral("Main")},
        {QStringLiteral("untDokSet.html"), QStringLiteral("DokSet")},
        {QStringLiteral("untNumery.html"), QStringLiteral("Numery")},
        {QStringLiteral("untReport.html"), QStringLiteral("Raporty")},
        {QStringLiteral("storage_dok.html"), QStringLiteral("Magazyn")},
    };
    // Only the last path segment counts. "help/untDokSet.html" gives "DokSet" through the table,
    // while a name missing there is cut at its first dot, so "DokForm.html" gives "DokForm".
    const QString base = pageName.section(QLatin1Char('/'), -1);
    return pages.value(base, base.section(QLatin1Char('.'), 0, 0));
}

QString THelpTopics::HelpFolder()
{
    // Beside the program in a build tree, under share/kalvero2 when installed; else the copy built in.
    const QString appDir = QCoreApplication::applicationDirPath();
    // Main.html serves as the probe: a folder without it is passed over, even if it holds other
    // pages.
    for (const QString& folder : {appDir + QStringLiteral("/help"), appDir + QStringLiteral("/../share/kalvero2/help")})
        if (QFileInfo::exists(folder + QStringLiteral("/Main.html")))
            return QDir::cleanPath(folder);
    return QStringLiteral(":/help");
}

void THelpTopics::RegisterBuiltIn()
{
    // The non-greedy group stops at the first closing tag, and the option lets a title run over
    // several lines.
    static const QRegularExpression titleRe(QStringLiteral("<title>(.*?)</title>\\s*"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QDir dir(HelpFolder());
    // Sorting by name fixes the order that Keys() reports.
    const QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        // A page that cannot be opened is skipped, and its key then gets the "Brak strony pomocy"
        // page from RenderPage().
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString html = QString::fromUtf8(f.readAll());
        QString title;
        const QRegularExpressionMatch m = titleRe.match(html);
        // The title element is cut out of the body because the template supplies its own. Without
        // one the title stays empty and the body is kept whole.
        if (m.hasMatch()) {
            title = m.captured(1).trimmed();
            html.remove(m.capturedStart(), m.capturedLength());
        }
        // Dropping the five characters of ".html" leaves the key: "Main.html" becomes "Main".
        RegisterTopic(name.chopped(5), title, html.trimmed());
    }
}
