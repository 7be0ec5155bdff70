#pragma once

#include "core/otp_account.h"
#include "import/imported_accounts.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace quenvo {

// The accounts an import found, each with its check box, and whether an equal one is listed
// already ("już jest": unticked, and not to be ticked, as the import would skip it).
class ImportPreview : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The import screen makes its preview")

public:
    enum Role { titleRole = Qt::UserRole + 1, subtitleRole, checkedRole, presentRole };

    using QAbstractListModel::QAbstractListModel;

    // After the name of an account listed already.
    static QString presentMarker();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends the accounts not yet in the preview; an account equal to one of `stored` comes
    // unticked and marked. Gives how many were new.
    int add(const QList<OtpAccount> &accounts, const QList<OtpAccount> &stored);
    // Marks again which accounts `stored` holds, as the list changed meanwhile.
    void markPresent(const QList<OtpAccount> &stored);
    void setChecked(int row, bool checked);

    qsizetype size() const { return _rows.size(); }
    QList<OtpAccount> checkedAccounts() const;
    int checkedCount() const;
    // Accounts left out because an equal one is listed.
    int presentCount() const;

private:
    struct Row {
        OtpAccount account;
        bool checked = true;
        bool present = false;
    };
    QList<Row> _rows;
};

} // namespace quenvo
