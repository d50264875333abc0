#pragma once

#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"
#include "maxsdk/tab.h"

/// A transform in time: blended row by row between its keys, constant outside them, the identity without any.
class MatrixControl {
public:
    Matrix3 GetValue(TimeValue t) const;

    /// Adds a key, or replaces the one at `t`. A single key holds for all time.
    void SetValue(TimeValue t, const Matrix3& value);

    bool IsAnimated() const { return keys_.Count() > 1; }

private:
    struct Key {
        TimeValue time = 0;
        Matrix3 value;
    };

    Tab<Key> keys_;
};
