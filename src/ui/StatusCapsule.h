#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace rc {

// The one look of the status capsules: a symbol and a caption-2 text in the
// state colour on a 15 % tint of it, corner radius 2 (never scaled).
struct Capsule {
    QString symbol;
    QString text;
    QColor color;
    double horizontalPadding = 6;
    double verticalPadding = 0;
};

QSize capsuleSize(const Capsule &capsule, double scale);
void paintCapsule(QPainter &painter, const QRectF &rect, const Capsule &capsule, double scale);

// The size comparison of two copies of a file.
struct SizeMatchState {
    enum class Kind { none, match, mismatch } kind = Kind::none;
    qint64 delta = 0; // mismatch only; its sign is never shown
};

// "1,234,567 bytes" or "1.2 MB · 1,234,567 bytes", grouped in the locale.
QString sizeBytesText(const QString &humanReadable, qint64 bytes, const QLocale &locale);
std::optional<Capsule> sizeMatchCapsule(const SizeMatchState &state, const QLocale &locale);

enum class UnreachableBadgeKind { driveDisconnected, fileMissing };
Capsule unreachableCapsule(const std::optional<QString> &volumeName, UnreachableBadgeKind kind);
QString unreachableAccessibleText(const std::optional<QString> &volumeName, UnreachableBadgeKind kind);
Capsule deletedFolderCapsule();

// A capsule as a widget, for one-off use; clicks pass through it.
class CapsuleView : public QWidget
{
    Q_OBJECT

public:
    explicit CapsuleView(Capsule capsule, QWidget *parent = nullptr);
    void setCapsule(Capsule capsule);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Capsule m_capsule;
};

// The size text with its match badge after it (spacing 4).
class SizeBytesLabel : public QWidget
{
    Q_OBJECT

public:
    SizeBytesLabel(QString humanReadable, qint64 bytes, SizeMatchState state, QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_humanReadable;
    qint64 m_bytes;
    SizeMatchState m_state;
};

} // namespace rc
