/*
 * Implements each control interface with plain fields, so code written against the controls runs
 * without widgets; each class stores what is set on it and hands it back.
 */
#pragma once

#include "core/common/controls.h"
#include "core/common/handler_guard.h"
#include "core/common/int_text.h"

#include <QVector>

#include <utility>

namespace rx42 {

// Controls without widgets, for tests, benchmarks and the headless practice run.

class PlainText final : public TextControl {
public:
    explicit PlainText(QString text = {}) : text_(std::move(text)) {}
    QString text() const override { return text_; }
    void set_text(const QString& text) override { text_ = text; }

private:
    QString text_;
};

class PlainCheck final : public CheckControl {
public:
    explicit PlainCheck(bool checked = false) : checked_(checked) {}
    bool checked() const override { return checked_; }
    void set_checked(bool checked) override { checked_ = checked; }

private:
    bool checked_;
};

class PlainEnabled final : public EnabledControl {
public:
    bool enabled() const override { return enabled_; }
    void set_enabled(bool enabled) override { enabled_ = enabled; }

private:
    // A new control starts enabled.
    bool enabled_ = true;
};

class PlainSpin final : public SpinControl {
public:
    PlainSpin(int value, int minimum, int maximum)
        : minimum_(minimum), maximum_(maximum), text_(QString::number(value)) {}
    int minimum() const override { return minimum_; }
    int maximum() const override { return maximum_; }
    QString text() const override { return text_; }
    // As the window's spin edit reads its text: " 5" is 5, "5 " is no number.
    int value() const override { return parse_int(text_).value_or(minimum_); }
    // Setting clamps into [minimum, maximum]: 150 in a 0 to 100 spin becomes "100". Typed text is
    // never clamped, so value() can return a number outside the range, and it falls back to
    // minimum for text that is no number.
    void set_value(int value) override { text_ = QString::number(qBound(minimum_, value, maximum_)); }
    // What the user types, unchecked.
    void type_text(const QString& text) { text_ = text; }

private:
    int minimum_;
    int maximum_;
    QString text_;
};

class PlainList final : public ListControl {
public:
    QStringList items() const override { return items_; }
    void set_items(const QStringList& items) override { items_ = items; }

private:
    QStringList items_;
};

class PlainCheckList final : public CheckListControl {
public:
    // Every item starts unchecked, and checked_ has the same length as items_.
    explicit PlainCheckList(QStringList items) : items_(std::move(items)), checked_(items_.size(), false) {}
    int count() const override { return int(items_.size()); }
    // An index outside the list gives an empty text through QList::value.
    QString item(int index) const override { return items_.value(index); }
    // Reading out of range answers false, while setting out of range throws.
    bool checked(int index) const override { return index >= 0 && index < count() && checked_[index]; }
    void set_checked(int index, bool checked) override
    {
        if (index < 0 || index >= count())
            throw HandlerError(list_index_error_text(index));
        checked_[index] = checked;
    }

private:
    QStringList items_;
    QVector<bool> checked_;
};

class PlainLog final : public LogControl {
public:
    void append_line(const QString& line) override { lines_.append(line); }
    // Lines are kept in the order they arrived, for tests to read back.
    const QStringList& lines() const { return lines_; }

private:
    QStringList lines_;
};

}  // namespace rx42
