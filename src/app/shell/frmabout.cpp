/*
 * Builds one dialog in two forms: the About box with its buttons, and a start-up splash made from
 * the same widgets. The constructor first lays out the full About box, then the splash branch
 * takes away what does not fit, and the size is fixed last.
 */
#include "app/shell/frmabout.h"

#include "app/shell/appicons.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* parent, bool splash) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("O programie"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* name = new QLabel(QStringLiteral("kalVERO 2"), this);
    QFont f = name->font();
    // Relative to the desktop's font, so a 10-point default gives a 20-point title.
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    name->setFont(f);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto* text = new QLabel(QStringLiteral("Wersja %1\n\nProgram do wystawiania faktur i innych dokumentów sprzedaży.\n"
                                           "© Orvelt")
                                .arg(Version()),
                            this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_web = new QPushButton(QStringLiteral("Strona &WWW"), this);
    connect(m_web, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.orvelt.pl/kalvero2/"))); });
    buttons->addWidget(m_web);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    if (splash) {
        setWindowTitle(QStringLiteral("kalVERO 2"));
        m_ok->hide();
        m_web->hide();
        // The splash takes no input, so a click or key cannot close it; whoever shows it must also
        // close it.
        setEnabled(false);
        setModal(false);
        text->setText(text->text() + QStringLiteral("\n\nUruchamianie…"));
    }
    // Must come last: the hint depends on the added start-up text and leaves out the hidden
    // buttons. The width is at least 360.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}
