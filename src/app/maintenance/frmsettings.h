#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "masterdata/doklists.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TSettings;
struct TKsefOptions;
class TVariableList;

// "Ustawienia": the program's settings on six pages. The seller, document, interface, mail and
// warehouse values go to the database settings (the mail password through them to the user's
// secret store), the pictures, database behaviour and print layout to the program settings.
// "OK" and "Zastosuj" store both at once; "Anuluj" stores nothing. Without an open database the
// database values are shown disabled and left alone.
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    // `bankAccounts` lists the bank accounts table for the seller's default account; without it
    // the choice offers only the account already stored.
    TfrmSettings(TSettings& program, TVariableList* dbMain, QWidget* parent = nullptr,
                 std::function<QList<TBankAccount>()> bankAccounts = {});
    ~TfrmSettings() override;

    // The colour sets of the "Wygląd" page: lines, heading fill, heading text, shadows, shadow.
    struct TColorSet {
        const char* Name;
        int Lines;
        int HdrFill;
        int HdrText;
        bool Shadows;
        int Shadow;
    };
    static const std::vector<TColorSet>& ColorSets();

    // What "OK" and "Zastosuj" do. False when a field refuses its input: the page with the field
    // is shown, the field has the focus and nothing is stored.
    bool Apply();
    void accept() override;

    // "Sprawdź połączenie" of the KSeF page: the client's options may be changed before the
    // check runs (tests point it at their own server).
    std::function<void(TKsefOptions&)> AdjustKsefCheck;

    // Runs after the values were stored (the main window lays its documents out again).
    std::function<void()> OnApplied;
    // "Pomoc" (F1) shows a help topic.
    std::function<void(const QString& topic)> ShowHelp;
    // The picture chooser: a file name for a caption and a filter, empty when cancelled. Unset,
    // the platform's dialog asks; tests answer here.
    std::function<QString(const QString& caption, const QString& filter)> PictureFileName;

    QTabWidget* Pages() const { return m_pages; }
    QTabWidget* SellerPages() const { return m_sellerPages; }
    // The control of a setting (its object name is the setting's name); also "ColorSet".
    QWidget* Field(const QString& name) const;
    // The NIP warning under the field; empty while the number is valid or empty.
    QString NipWarning() const;
    QPushButton* ApplyButton() const { return m_apply; }

private:
    struct TBinding {
        std::function<void()> load;
        std::function<void()> store;
        bool db = false;
    };

    QWidget* buildSellerBasic();
    QWidget* buildSellerDetails();
    QWidget* buildSellerGraphics();
    QWidget* buildDocument();
    QWidget* buildInterface();
    QWidget* buildDatabase();
    QWidget* buildLook();
    QWidget* buildMail();
    QWidget* buildKsef();
    void checkKsefConnection();

    // Database-bound controls.
    QLineEdit* dbLine(const QString& name, QWidget* parent);
    QCheckBox* dbCheck(const QString& name, const QString& caption, QWidget* parent, bool inverted = false);
    // Program-bound check box.
    QCheckBox* progCheck(const QString& name, const QString& caption, bool& field, QWidget* parent);
    QWidget* picturePicker(const QString& name, const QString& caption, QString& field, QWidget* parent);
    QToolButton* colorButton(const QString& name, QWidget* parent);
    void setButtonColor(QToolButton* b, int colorRef);
    void colorSetChosen(int index);
    void syncColorSet();
    void updateNipWarning();
    void updateEnabling();
    // Brings the page of a field forward and focuses it.
    void showField(QWidget* field);
    bool refuse(QWidget* field, const QString& message);

    // Stored values of the database list, with a fallback for missing or mistyped items.
    QString dbStr(const QString& name) const;
    bool dbBool(const QString& name, bool fallback) const;
    int dbInt(const QString& name, int fallback) const;
    double dbDouble(const QString& name, double fallback) const;
    // Setters that leave an unchanged value alone, so saving writes only what the user changed.
    void putStr(const QString& name, const QString& value);
    void putBool(const QString& name, bool value);
    void putInt(const QString& name, int value);
    void putDouble(const QString& name, double value);

    TSettings& m_program;
    TVariableList* m_db;
    std::vector<TBinding> m_bindings;
    std::function<QList<TBankAccount>()> m_bankAccounts;
    QTabWidget* m_pages = nullptr;
    QTabWidget* m_sellerPages = nullptr;
    QLabel* m_nipWarning = nullptr;
    QPushButton* m_apply = nullptr;
    bool m_settingColors = false;
};
