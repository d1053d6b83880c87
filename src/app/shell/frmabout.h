#pragma once

#include <QDialog>

class QPushButton;

// "O programie": the program's name, version and maker. At start it stands as the splash
// screen: disabled and without its buttons until the database is up.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    TfrmAbout(QWidget* parent, bool splash);

    static QString Version() { return QStringLiteral("2.20"); }

private:
    QPushButton* m_ok = nullptr;
    QPushButton* m_web = nullptr;
};
