#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// The page navigator's rules for QML. `buttons()` lists page numbers with `gap` for each "…", as a
/// variant list because views take that as a model (a QList<int> would be one opaque value).
class PagingSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Paging)
    QML_SINGLETON
    Q_PROPERTY(int gap READ gap CONSTANT)

public:
    explicit PagingSingleton(QObject *parent = nullptr);

    int gap() const;

    Q_INVOKABLE int pageCount(double total, int pageSize) const;
    Q_INVOKABLE QVariantList buttons(int current, int pages) const;
    Q_INVOKABLE QString summary(int page, int pageSize, double total, const QString &noun) const;
};

} // namespace korvane
