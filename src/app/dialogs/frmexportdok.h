#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TDokSprzedazy;
class TVariableList;
enum class TPrintMode;

// "Eksportuj dokument": where a document goes as PDF or HTML, with which marking and whether
// PLN amounts are left out. A PDF is offered as page pictures (exactly the printout) or with
// text (searchable, small). The folder and the choices are remembered in the database settings.
class TfrmExportDok : public QDialog {
    Q_OBJECT
public:
    // `fileType` is "PDF" or "HTML"; `documentsFolder` is proposed when no folder is stored.
    TfrmExportDok(const QString& fileType, TDokSprzedazy& dok, TVariableList* dbMain,
                  const QString& documentsFolder, QWidget* parent = nullptr);

    // The chosen path, its extension made the file type's.
    QString FilePath() const;
    TPrintMode PrintMode() const;
    bool PdfText() const;
    // The "without conversion" state for the program setting of a marked document.
    bool NoConversion() const;

    QLineEdit* PathEdit() const { return m_path; }
    QGroupBox* MarkGroup() const { return m_markGroup; }
    QRadioButton* MarkButton(int index) const;
    QCheckBox* ConversionBox() const { return m_noConversion; }
    QRadioButton* TextButton() const { return m_text; }

    void accept() override;

private:
    void browse();

    QString m_fileType;
    TDokSprzedazy& m_dok;
    TVariableList* m_db;
    bool m_origCopy = false;
    bool m_conversionPossible = false;
    QLineEdit* m_path = nullptr;
    QGroupBox* m_markGroup = nullptr;
    QButtonGroup* m_marks = nullptr;
    QCheckBox* m_noConversion = nullptr;
    QRadioButton* m_pictures = nullptr;
    QRadioButton* m_text = nullptr;
};
