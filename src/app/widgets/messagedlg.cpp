/*
 * Shows modal message boxes and turns the clicked button into an answer number. The public dialog
 * functions fill a request and pass it on with a list of answers that runs parallel to the button
 * captions. One common function then either asks the installed answerer or runs a real box. The
 * variant with the check box first looks in the settings for an answer that makes the box
 * unnecessary, and stores the new one afterwards.
 */
#include "app/widgets/messagedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "document/variablelist.h"

namespace {

// Created on first use and returned by reference, so that SetMessageAnswerer can assign through
// the call.
std::function<int(TMessageRequest&)>& answerer()
{
    static std::function<int(TMessageRequest&)> a;
    return a;
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// May still be null when no window of the program is active.
QWidget* parentOr(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// Shows the box with the given buttons (first answers 6 or 1, second 7); `showAgain` adds the
// check box.
int showBox(TMessageRequest& r, const QList<int>& answers, QWidget* parent)
{
    // No widget is created in this case, and the answerer's number is returned as it is.
    if (answerer())
        return answerer()(r);
    QMessageBox box(iconOf(r.Type), r.Caption, r.Text, QMessageBox::NoButton, parentOr(parent));
    // Without this Qt guesses the format, and a text that looks like markup would be rendered
    // instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < r.Buttons.size(); ++i) {
        const QMessageBox::ButtonRole role =
            answers.value(i) == mrNo ? QMessageBox::NoRole
                                     : (answers.value(i) == mrYes ? QMessageBox::YesRole : QMessageBox::AcceptRole);
        buttons << box.addButton(r.Buttons.at(i), role);
    }
    // Enter gives the first answer: Yes in a Yes/No box.
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // With a single button, Escape and the window's close button mean the same as pressing it.
    if (r.Buttons.size() == 1)
        box.setEscapeButton(buttons.first());
    QCheckBox* check = nullptr;
    if (r.HasShowAgain && r.ShowAgain) {
        check = new QCheckBox(QStringLiteral("Pokazuj ten komunikat"), &box);
        check->setChecked(*r.ShowAgain);
        box.setCheckBox(check);
    }
    box.exec();
    // Written back whichever button closed the box; the caller decides whether to keep it.
    if (check)
        *r.ShowAgain = check->isChecked();
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    // Index -1 means that none of the buttons added above was clicked.
    if (index < 0)
        return r.Buttons.size() == 1 ? answers.value(0) : mrCancel;
    return answers.value(index, mrCancel);
}

QStringList captionsOf(TMsgDlgButtons buttons)
{
    return buttons == mbYesNo ? QStringList{QStringLiteral("&Tak"), QStringLiteral("&Nie")}
                              : QStringList{QStringLiteral("OK")};
}

// Must keep the order of captionsOf: showBox pairs the two lists by index.
QList<int> answersOf(TMsgDlgButtons buttons)
{
    return buttons == mbYesNo ? QList<int>{mrYes, mrNo} : QList<int>{mrOk};
}

} // namespace

QString MsgDlgCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Ostrzeżenie");
    case mtError:
        return QStringLiteral("Błąd");
    case mtInformation:
        return QStringLiteral("Informacja");
    case mtConfirmation:
        return QStringLiteral("Potwierdzenie");
    }
    return QStringLiteral("kalVERO 2");
}

void SetMessageAnswerer(std::function<int(TMessageRequest&)> a)
{
    answerer() = std::move(a);
}

int bsMessageDlg(const QString& msg, TMsgDlgType type, const QString& caption, TMsgDlgButtons buttons, QWidget* parent)
{
    TMessageRequest r;
    r.Text = msg;
    r.Type = type;
    r.Caption = caption.isEmpty() ? MsgDlgCaption(type) : caption;
    r.Buttons = captionsOf(buttons);
    return showBox(r, answersOf(buttons), parent);
}

int bsMessageDlgBtn(const QString& msg, TMsgDlgType type, const QString& caption, const QStringList& buttonCaptions,
                    QWidget* parent)
{
    TMessageRequest r;
    r.Text = msg;
    r.Type = type;
    r.Caption = caption.isEmpty() ? MsgDlgCaption(type) : caption;
    // Only two answers exist, so further captions are dropped.
    r.Buttons = buttonCaptions.mid(0, 2);
    const int answer = showBox(r, {mrYes, mrNo}, parent);
    // Narrows the result to 6, 7 or 2; an answerer that returns 1, for example, yields 2.
    return answer == mrYes || answer == mrNo ? answer : mrCancel;
}

int bsMessageDlgShowAgain(const QString& Msg, TMsgDlgType DlgType, int RememberOnlyResult,
                          const QString& PrevAnswerSettingName, const QString& ShowAgainSettingName,
                          TMsgDlgButtons Buttons, TVariableList* dbSettings, QWidget* parent)
{
    bool showAgain = true;
    // The box is skipped only if the flag is stored as false and an answer is stored too.
    if (dbSettings && !ShowAgainSettingName.isEmpty() && dbSettings->Exists(ShowAgainSettingName) &&
        !dbSettings->IsEmpty(ShowAgainSettingName)) {
        showAgain = dbSettings->GetBool(ShowAgainSettingName);
        if (!showAgain && dbSettings->Exists(PrevAnswerSettingName) && !dbSettings->IsEmpty(PrevAnswerSettingName))
            return dbSettings->GetInt(PrevAnswerSettingName);
        // Nothing remembered to answer with: ask again.
        showAgain = true;
    }
    TMessageRequest r;
    r.Text = Msg;
    r.Type = DlgType;
    r.Caption = MsgDlgCaption(DlgType);
    r.Buttons = captionsOf(Buttons);
    r.HasShowAgain = true;
    // Points to a local variable, which is enough because showBox returns before this function
    // does.
    r.ShowAgain = &showAgain;
    const int answer = showBox(r, answersOf(Buttons), parent);
    // With RememberOnlyResult 6, answering No (7) stores nothing, not even a cleared check box, so
    // the question comes again next time.
    if (dbSettings && answer == RememberOnlyResult) {
        if (!ShowAgainSettingName.isEmpty())
            dbSettings->SetBool(ShowAgainSettingName, showAgain);
        if (!PrevAnswerSettingName.isEmpty())
            dbSettings->SetInt(PrevAnswerSettingName, answer);
        try {
            dbSettings->Save();
        } catch (...) {
            // The answer still counts; it is only not remembered.
        }
    }
    return answer;
}
