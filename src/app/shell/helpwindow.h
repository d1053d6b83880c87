#pragma once

#include <QMainWindow>
#include <QTextBrowser>

class QUrl;

// The browser of the help window: serves "default.css" from the program's style text.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

// "Pomoc": shows the built-in help topics. Links of the form "topic:Key" or "Key.html" go to
// another topic; web addresses open in the system's browser.
class THelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    void ShowTopic(const QString& key);
    // A page of the former compiled help by its page name ("untMain.html").
    void ShowPage(const QString& pageName);
    const QString& CurrentTopic() const { return m_topic; }
    THelpBrowser* Browser() const { return m_browser; }

private:
    void linkClicked(const QUrl& url);

    THelpBrowser* m_browser = nullptr;
    QString m_topic;
};
