#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;
class TVariableList;

// The program's message boxes. Answers: 1 OK, 2 cancel, 6 Yes, 7 No.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgButtons { mbOK, mbYesNo };

inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// The default caption of a message kind.
QString MsgDlgCaption(TMsgDlgType type);

// The standard box; an empty caption gives the default caption of the kind.
int bsMessageDlg(const QString& msg, TMsgDlgType type, const QString& caption = {}, TMsgDlgButtons buttons = mbOK,
                 QWidget* parent = nullptr);
// Buttons captioned by the caller: the first answers 6, the second 7; closing otherwise cancels.
int bsMessageDlgBtn(const QString& msg, TMsgDlgType type, const QString& caption, const QStringList& buttonCaptions,
                    QWidget* parent = nullptr);
// A box with a "do not show again" check box whose state and answer are kept in the database
// settings `dbSettings` (nullptr while no database is open). `RememberOnlyResult` is the answer
// that is remembered.
int bsMessageDlgShowAgain(const QString& Msg, TMsgDlgType DlgType, int RememberOnlyResult,
                          const QString& PrevAnswerSettingName, const QString& ShowAgainSettingName,
                          TMsgDlgButtons Buttons, TVariableList* dbSettings, QWidget* parent = nullptr);

// What a box would show; tests and the log read it.
struct TMessageRequest {
    QString Text;
    TMsgDlgType Type = mtInformation;
    QString Caption;
    QStringList Buttons;    // the captions in order
    bool HasShowAgain = false;
    bool* ShowAgain = nullptr; // the check box state, may be changed by the answerer
};
// Replaces the boxes by a function (offscreen tests); an empty function restores the boxes.
void SetMessageAnswerer(std::function<int(TMessageRequest&)> answerer);
