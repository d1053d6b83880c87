#pragma once

#include <functional>
#include <memory>

#include <QWidget>

class QByteArray;
class TDokSprzedazy;
class TpgPreview;

// What the main window needs of a document window: its document, its print image and the
// file commands. The document window of the issuing workflow derives from it; TFrmDokView is
// the plain viewer used for documents opened from files.
class TFrmDokBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual TDokSprzedazy* Dok() const = 0;
    // The preview of the print image; nullptr when the window has none.
    virtual TpgPreview* Preview() const = 0;
    // Writes the document to a .kv2 file (the document takes the name). Throws KvError.
    virtual void SaveToFile(const QString& fileName) = 0;
    // Rebuilds the print image (after the program settings changed).
    virtual void ReMakeReport() = 0;
    // Whether the window may close; a window with changes asks the user.
    virtual bool MaybeClose() { return true; }
    // The user already agreed (the main window asked every window first): closing does not ask
    // again.
    void ConfirmClose() { m_closeConfirmed = true; }
    bool CloseConfirmed() const { return m_closeConfirmed; }

    QString DokFileName() const;
    QString DokGUID() const;
    QString DokTitle() const;
    bool DokModified() const;
    bool DokIssued() const;

signals:
    // The document's modified or issued state, or its page, changed.
    void statusChanged();

private:
    bool m_closeConfirmed = false;
};

// Creates document windows; the program installs the workflow's windows here when it has them.
struct TFrmDokFactory {
    // A window holding the document of a .kv2 file. Throws KvError when the file cannot be read.
    std::function<TFrmDokBase*(const QString& fileName)> FromFile;
    // A window holding the document of a database value.
    std::function<TFrmDokBase*(const QByteArray& value)> FromStream;
    // A new, empty document of a type (group id -1 for an ordinary document).
    std::function<TFrmDokBase*(int dokTyp, int grupId)> New;
};
