#pragma once

#include "core/date_time.h"
#include "core/otp_account.h"
#include "core/timer_source.h"
#include "framework/screen_state.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quenvo {

// The rows of the selection: every account of the repository in its order, ticked or not.
// A row holds what it shows, nothing secret.
class TransferAccountModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The transfer send screen owns its rows")

public:
    enum Role {
        AccountIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows of `accounts`, ticked where their identifier is in `selected`.
    void setAccounts(const QList<OtpAccount> &accounts, const QSet<QString> &selected);
    // Only the rows whose tick changes are redrawn.
    void setSelected(const QSet<QString> &selected);

private:
    struct Row {
        QString id;
        QString title;
        QString subtitle;
        bool selected = false;
    };
    QList<Row> _rows;
};

// The transfer send screen: the accounts to send are ticked (all of them at first), confirmed
// and sealed under a new transfer code; then the code, until when the package opens, its QR
// frames, cycling every 1.5 s when there are several, and saving it as a file. There is no
// way back to the selection: a new code needs a new visit.
class TransferSendScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quenvo::TransferAccountModel *accounts READ accounts CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(QString continueText READ continueText NOTIFY changed)
    Q_PROPERTY(bool showingResult READ showingResult NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString instructions READ instructions NOTIFY changed)
    Q_PROPERTY(QString currentFrame READ currentFrame NOTIFY changed)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY changed)
    Q_PROPERTY(QString frameCounter READ frameCounter NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds frameInterval{1500};
    static constexpr QStringView fileName = u"konta.quenvoauth";

    // Seals the accounts under the code, the package's time read from the clock; the screen
    // gives sealTransfer unless a test gives another.
    using Sealer = std::function<QCoro::Task<QString>(QList<OtpAccount>, QString, Clock)>;

    explicit TransferSendScreenState(QObject *parent = nullptr);
    ~TransferSendScreenState() override;

    void setSealer(Sealer sealer);

    TransferAccountModel *accounts() { return &_rows; }
    bool isSelected(const QString &accountId) const;
    // The ticked accounts still in the repository.
    int selectedCount() const;
    bool busy() const { return _busy; }
    bool canContinue() const { return selectedCount() > 0 && !_busy; }
    // "Dalej (2)", or "Szyfrowanie…" while sealing.
    QString continueText() const;

    bool showingResult() const { return _code.has_value(); }
    QString code() const { return _code.value_or(QString()); }
    const std::optional<QString> &payload() const { return _payload; }
    const std::optional<DateTime> &validUntil() const { return _validUntil; }
    // The sentence under the code, ending with "Ważne do 14:05.".
    QString instructions() const;
    const QStringList &frames() const { return _frames; }
    int frameIndex() const { return _frameIndex; }
    QString currentFrame() const { return _frames.value(_frameIndex); }
    int frameCount() const { return int(_frames.size()); }
    // "Kod 2 z 3 (zmienia się sam)"; empty with a single frame.
    QString frameCounter() const;
    bool isCycling() const { return _cycleTimer.isActive(); }

    Q_INVOKABLE void toggle(const QString &accountId);
    Q_INVOKABLE void continueClicked();
    Q_INVOKABLE void saveClicked();
    Q_INVOKABLE void back();

    QCoro::Task<> generate();
    QCoro::Task<> saveFile();

protected:
    // Every account ticked, and the rows following the repository.
    void opened() override;

private:
    // The repository's accounts that are ticked, in its order.
    QList<OtpAccount> _chosen() const;
    void _refreshRows();
    void _nextFrame();

    Sealer _sealer;
    TransferAccountModel _rows;
    QSet<QString> _selected;
    bool _busy = false;
    std::optional<QString> _code;
    std::optional<QString> _payload;
    QStringList _frames;
    int _frameIndex = 0;
    Timer _cycleTimer;
    std::optional<DateTime> _validUntil;
};

} // namespace quenvo
