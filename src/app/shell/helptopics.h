#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The program's built-in help pages. A page is a topic key ("Dokumenty", "DokForm", ...) with a
// title and an HTML body; all topics are registered once at start. Showing a topic fills the
// page template, whose "%%title%%" and "%%content%%" (each at most ten times) take the title
// and the body. The page links "default.css", served from StyleSheet().
class THelpTopics {
public:
    struct Topic {
        QString Title;
        QString Html;
    };

    // The program's topics, the built-in pages registered on first use.
    static THelpTopics& Instance();

    // Throws KvError "Help topic already exists." for a key registered before.
    void RegisterTopic(const QString& key, const QString& title, const QString& html);
    bool Has(const QString& key) const { return m_topics.contains(key); }
    const Topic* Find(const QString& key) const;
    QStringList Keys() const { return m_order; }

    // The whole page of a topic; an unknown key gives a page saying so.
    QString RenderPage(const QString& key) const;
    // The template with the title and the body filled in.
    static QString FillTemplate(const QString& tmpl, const QString& title, const QString& content);
    static QString PageTemplate();
    static QString StyleSheet();

    // Pages of the former compiled help named by file ("untMain.html", ...) map to topics.
    static QString TopicOfPage(const QString& pageName);

    // Registers every page found in HelpFolder() (one "<Key>.html" per topic, its title in the
    // first <title> element). Throws KvError on a duplicate.
    void RegisterBuiltIn();
    // "help" beside the program, else "../share/kalvero2/help", else the pages built in (":/help").
    static QString HelpFolder();

private:
    QHash<QString, Topic> m_topics;
    QStringList m_order;
};
