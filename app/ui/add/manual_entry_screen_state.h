#pragma once

#include "core/otp_types.h"
#include "framework/screen_state.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// The form of the manual entry screen. Its fields are checked only when the user saves, and a
// field's message goes as soon as its text is edited; a successful save closes the screen with
// the new account as its answer. The controls of the advanced section exist, and are checked,
// only while it is open. The key is forgotten, and its field emptied, once the screen answers.
class ManualEntryScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString service READ service WRITE setService NOTIFY textsChanged)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY textsChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY textsChanged)
    Q_PROPERTY(QString counter READ counter WRITE setCounter NOTIFY textsChanged)
    Q_PROPERTY(bool hotp READ hotp WRITE setHotp NOTIFY changed)
    Q_PROPERTY(int algorithmIndex READ algorithmIndex NOTIFY changed)
    Q_PROPERTY(int digitsIndex READ digitsIndex NOTIFY changed)
    Q_PROPERTY(int periodIndex READ periodIndex NOTIFY changed)
    Q_PROPERTY(bool keyVisible READ keyVisible WRITE setKeyVisible NOTIFY changed)
    Q_PROPERTY(bool advancedOpen READ advancedOpen WRITE setAdvancedOpen NOTIFY changed)
    Q_PROPERTY(bool counterShown READ counterShown NOTIFY changed)
    Q_PROPERTY(QString serviceError READ serviceError NOTIFY changed)
    Q_PROPERTY(QString accountError READ accountError NOTIFY changed)
    Q_PROPERTY(QString keyError READ keyError NOTIFY changed)
    Q_PROPERTY(QString counterError READ counterError NOTIFY changed)

public:
    using ScreenState::ScreenState;

    QString service() const { return _service; }
    void setService(const QString &text);
    QString account() const { return _account; }
    void setAccount(const QString &text);
    QString key() const { return _key; }
    void setKey(const QString &text);
    QString counter() const { return _counter; }
    void setCounter(const QString &text);

    bool hotp() const { return _type == OtpType::hotp; }
    void setHotp(bool hotp);
    OtpType type() const { return _type; }
    OtpAlgorithm algorithm() const { return _algorithm; }
    qint64 digits() const { return _digits; }
    qint64 period() const { return _period; }
    int algorithmIndex() const;
    int digitsIndex() const { return int(_digits - 6); }
    int periodIndex() const { return _period == 60 ? 1 : 0; }
    bool keyVisible() const { return _keyVisible; }
    void setKeyVisible(bool visible);
    bool advancedOpen() const { return _advancedOpen; }
    void setAdvancedOpen(bool open);
    bool counterShown() const { return _advancedOpen && hotp(); }

    QString serviceError() const { return _serviceError; }
    QString accountError() const { return _accountError; }
    QString keyError() const { return _keyError; }
    QString counterError() const { return _counterError; }

    // The drop-downs' entries by index ("SHA1", "SHA256", "SHA512"; 6, 7, 8; 30 s, 60 s); an
    // index outside them (no selection) changes nothing.
    Q_INVOKABLE void chooseAlgorithm(int index);
    Q_INVOKABLE void chooseDigits(int index);
    Q_INVOKABLE void choosePeriod(int index);

    Q_INVOKABLE void save();
    Q_INVOKABLE void back();

Q_SIGNALS:
    void textsChanged();
    // The view empties the key field.
    void keyForgotten();

private:
    bool _validate();
    void _forgetKey();
    void _clearError(QString &message);

    QString _service;
    QString _account;
    QString _key;
    QString _counter = QStringLiteral("0");
    OtpType _type = OtpType::totp;
    OtpAlgorithm _algorithm = OtpAlgorithm::sha1;
    qint64 _digits = 6;
    qint64 _period = 30;
    bool _keyVisible = false;
    bool _advancedOpen = false;
    bool _closed = false;
    QString _serviceError;
    QString _accountError;
    QString _keyError;
    QString _counterError;
};

} // namespace quenvo
