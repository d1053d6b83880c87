#pragma once

#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

// A small PDF writer for documents made of full-page JPEG pictures.
//
// Page contents are kept in memory (a few lines each); the pictures stay in their files and
// are copied into the output only when it is saved, so a long document costs no more memory
// than a short one. Objects 1 (page tree) and 2 (resources) are written last under fixed
// numbers; pages and their contents come first, then the pictures, the information object
// and the catalogue, then the cross-reference table. Texts of the information object are
// written in UTF-16BE so that Polish letters survive in every reader.
//
// Errors raise KvError with a Polish message starting with ErrorPrefix().
class TPdfWriter {
public:
    enum class Orientation { Default, Portrait, Landscape };
    enum class Unit { Pt, Mm, Cm, In };
    enum class Format { A3, A4, A5, Letter, Legal };

    explicit TPdfWriter(Orientation orientation = Orientation::Portrait, Unit unit = Unit::Mm,
                        Format format = Format::A4);

    static QString ErrorPrefix();

    // Opens the document on the first call, ends the open page and begins a new one.
    void AddPage(Orientation orientation = Orientation::Default);
    // Places the JPEG picture of `file` with its top-left corner x, y user units from the
    // page's top-left corner, w × h user units large. A file placed before is reused.
    void Image(const QString& file, double x, double y, double w, double h);

    // Close (at the first save) and write the whole output. The bytes are the same each time.
    void SaveToFile(const QString& path);
    void SaveToStream(QIODevice& out);
    QByteArray SaveToString();

    void SetTitle(const QString& s) { m_title = s; }
    void SetSubject(const QString& s) { m_subject = s; }
    void SetAuthor(const QString& s) { m_author = s; }
    void SetKeywords(const QString& s) { m_keywords = s; }
    void SetCreator(const QString& s) { m_creator = s; }
    // "fullpage", "fullwidth", "real" or a zoom percentage.
    void SetDisplayMode(const QString& mode) { m_displayMode = mode; }
    void SetCompression(bool on) { m_compress = on; }
    // Fixes the dates written into the information object (tests; otherwise the moment of closing).
    void SetDate(const QDateTime& when) { m_date = when; }

    int PageCount() const { return int(m_pages.size()); }
    int State() const { return m_state; }

    // A number in the shortest form with a full stop (210, 0.2, 841.89).
    static QByteArray Num(double v);
    // A PDF text string: UTF-16BE with a byte-order mark, inside parentheses, with the
    // characters a literal string cannot hold bare escaped.
    static QByteArray TextString(const QString& s);

private:
    struct Page {
        QByteArray content;
        bool orientationChanged = false;
        double wPt = 0, hPt = 0;
    };
    struct Picture {
        QString filePath;
        int n = 0;
        int width = 0;
        int height = 0;
        QByteArray cs;
        int bpc = 8;
        QByteArray f;
    };
    void close();
    void write(QIODevice& out) const;
    void endPage();

    int m_state = 0;
    std::vector<Page> m_pages;
    std::vector<Picture> m_images;
    double m_k = 1;
    Orientation m_defOrientation = Orientation::Portrait;
    double m_fwPt = 0, m_fhPt = 0; // format, portrait, in points
    double m_wPt = 0, m_hPt = 0;   // default orientation
    double m_lineWidth = 0;
    QString m_title, m_subject, m_author, m_keywords, m_creator;
    QString m_displayMode = QStringLiteral("fullwidth");
    bool m_compress = false;
    QDateTime m_date;
};
