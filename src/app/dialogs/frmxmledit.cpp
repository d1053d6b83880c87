/*
 * A dialog edits a document's XML as plain text and passes it to the caller's store function on
 * OK. Changed() compares the editor with m_original, which is reset after a successful store, and
 * its answer decides whether loading or cancelling asks first. Every way out goes through done(),
 * which leaves the scroll position and caret column in two file-level variables for the next
 * editor to start from.
 */
#include "app/dialogs/frmxmledit.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"

namespace {

// Where the editor was last left: the top line and the caret's column.
int g_topLine = 0;
// Both values live as long as the program and are shared by all editors, whichever document they
// show.
int g_column = 0;

} // namespace

TfrmXmlEdit::TfrmXmlEdit(const QString& text, const QString& dataFolder, std::function<bool(const QString&)> store,
                         QWidget* parent)
    : QDialog(parent), m_original(text), m_dataFolder(dataFolder), m_store(std::move(store))
{
    setWindowTitle(QStringLiteral("Edycja XML dokumentu"));
    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("OK"), this, &TfrmXmlEdit::Ok);
    bar->addAction(QStringLiteral("Anuluj"), this, &QDialog::reject);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Load"), this, &TfrmXmlEdit::LoadTemplate);
    bar->addAction(QStringLiteral("Save"), this, &TfrmXmlEdit::SaveTemplate);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("edXml"));
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setPlainText(text);
    // The editor keeps line breaks as LF: the text as shown is the unchanged one.
    m_original = m_edit->toPlainText();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar);
    lay->addWidget(m_edit);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        // Takes the right half of the screen: with 1920 free pixels from x = 0 the window starts
        // at 960 and is 960 wide.
        setGeometry(a.x() + a.width() / 2, a.y(), a.width() / 2, a.height());
    }
    const QTextBlock block = m_edit->document()->findBlockByNumber(g_topLine);
    // The last text may have been longer, so the remembered line may not exist here; the caret
    // then stays at the start.
    if (block.isValid()) {
        QTextCursor c(block);
        // length() counts the block's end mark, hence the - 1: column 40 remembered for a line of
        // 12 characters becomes 12.
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::min(g_column, block.length() - 1));
        m_edit->setTextCursor(c);
        // Without wrapping one scroll step is one text block, so the same number serves as block
        // number and scroll value.
        m_edit->verticalScrollBar()->setValue(g_topLine);
    }
}

bool TfrmXmlEdit::Changed() const
{
    return m_edit->toPlainText() != m_original;
}

QString TfrmXmlEdit::templatePath() const
{
    // No separator is added, so the folder has to end with one.
    return m_dataFolder + QStringLiteral("template.txt");
}

void TfrmXmlEdit::Ok()
{
    // With no store function the text counts as accepted.
    if (m_store && !m_store(m_edit->toPlainText()))
        return;
    m_original = m_edit->toPlainText();
    accept();
}

void TfrmXmlEdit::LoadTemplate()
{
    if (Changed() && bsMessageDlg(QStringLiteral("Są zmiany w tekście. Czy na pewno załadować plik lokalny template.txt?"),
                                  mtConfirmation, windowTitle(), mbYesNo, this) != mrYes)
        return;
    QFile f(templatePath());
    if (!f.open(QIODevice::ReadOnly)) {
        bsMessageDlg(QStringLiteral("Nie można odczytać pliku ") + templatePath(), mtError, windowTitle(), mbOK, this);
        return;
    }
    // m_original stays as it was, so a loaded template that differs from the document counts as a
    // change.
    m_edit->setPlainText(QString::fromUtf8(f.readAll()));
}

void TfrmXmlEdit::SaveTemplate()
{
    QFile f(templatePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(m_edit->toPlainText().toUtf8()) < 0)
        bsMessageDlg(QStringLiteral("Nie można zapisać pliku ") + templatePath(), mtError, windowTitle(), mbOK, this);
}

void TfrmXmlEdit::done(int result)
{
    // m_asked limits the question to once per dialog. Either answer lets the dialog close.
    if (result != QDialog::Accepted && Changed() && !m_asked) {
        m_asked = true;
        if (bsMessageDlg(QStringLiteral("Czy zapisać w pliku lokalnym template.txt?"), mtConfirmation, windowTitle(), mbYesNo,
                         this) == mrYes)
            SaveTemplate();
    }
    g_topLine = m_edit->verticalScrollBar()->value();
    g_column = m_edit->textCursor().positionInBlock();
    QDialog::done(result);
}
