#pragma once

#include <functional>

#include <QDialog>

#include "output/dokmail.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class TDokSprzedazy;
class TVariableList;

// "Wyślij dokument": recipient, copy, subject and body of the message, and the attachment's
// format and marking. Subject and body may name document values in brackets ([Numer],
// [DoZaplaty]); they are filled in when the message is made. The choices are remembered in
// the database settings.
class TfrmSendMail : public QDialog {
    Q_OBJECT
public:
    TfrmSendMail(TDokSprzedazy& dok, const TMailAddress& recipient, TVariableList* dbMain, QWidget* parent = nullptr);

    // What to send; the print mode follows the marking and the currency box.
    TDokMailOptions Options() const;
    bool NoConversion() const;

    // "&Podgląd" (the attachment in the program associated with its type) and "&Ustawienia"
    // (the program settings on the mail page); a button without its action is disabled.
    std::function<void(const TDokMailOptions&)> Preview;
    std::function<void()> OpenSettings;
    void EnableButtons();

    QLineEdit* ToEdit() const { return m_to; }
    QLineEdit* ToNameEdit() const { return m_toName; }
    QCheckBox* CopyBox() const { return m_copy; }
    QLineEdit* CopyToEdit() const { return m_copyTo; }
    QLineEdit* CopyToNameEdit() const { return m_copyToName; }
    QLineEdit* SubjectEdit() const { return m_subject; }
    QPlainTextEdit* BodyEdit() const { return m_body; }
    QCheckBox* ReceiptBox() const { return m_receipt; }
    QRadioButton* FormatButton(const QString& format) const;
    QRadioButton* TextButton() const { return m_pdfText; }
    QGroupBox* MarkGroup() const { return m_markGroup; }
    QCheckBox* ConversionBox() const { return m_noConversion; }

    void accept() override;

private:
    void updateEnabled();

    TDokSprzedazy& m_dok;
    TVariableList* m_db;
    bool m_origCopy = false;
    bool m_conversionPossible = false;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_toName = nullptr;
    QCheckBox* m_copy = nullptr;
    QLineEdit* m_copyTo = nullptr;
    QLineEdit* m_copyToName = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QCheckBox* m_receipt = nullptr;
    QRadioButton* m_pdf = nullptr;
    QRadioButton* m_html = nullptr;
    QRadioButton* m_pdfText = nullptr;
    QRadioButton* m_pdfPictures = nullptr;
    QGroupBox* m_markGroup = nullptr;
    QButtonGroup* m_marks = nullptr;
    QCheckBox* m_noConversion = nullptr;
    QPushButton* m_previewBtn = nullptr;
    QPushButton* m_settingsBtn = nullptr;
};
