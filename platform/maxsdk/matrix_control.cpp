/*
 * Animates a matrix through keys kept sorted by time, with one key per time. Before the first key
 * and after the last the value stays constant.
 */
#include "maxsdk/matrix_control.h"

Matrix3 MatrixControl::GetValue(TimeValue t) const
{
    if (keys_.Count() == 0)
        return {};
    const Key* next = std::ranges::upper_bound(keys_, t, {}, &Key::time);
    if (next == keys_.begin())
        return next->value;
    const Key& previous = next[-1];
    if (next == keys_.end())
        return previous.value;

    // Doubles keep the difference of two distant times from overflowing. Keys at 0 and 100 give
    // time 25 a weight of 0.25.
    const auto weight = static_cast<float>((double(t) - previous.time) / (double(next->time) - previous.time));
    Matrix3 blend;
    for (int row = 0; row < 4; ++row)
        blend.SetRow(row, previous.value.GetRow(row) + (next->value.GetRow(row) - previous.value.GetRow(row)) * weight);
    return blend;
}

void MatrixControl::SetValue(TimeValue t, const Matrix3& value)
{
    const Key key{t, value};
    // Finds the key to replace or the place that preserves the order.
    Key* place = std::ranges::lower_bound(keys_, t, {}, &Key::time);
    if (place != keys_.end() && place->time == t)
        *place = key;
    else
        keys_.Insert(static_cast<int>(place - keys_.begin()), 1, &key);
}
