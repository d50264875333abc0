/*
 * Writes integers as an SG bit stream, either as prefix codes or at one fixed width.
 * collapseRuns() first shortens repeats to negative counts, which the decoder expands again.
 * buildCodeTables() then counts the symbols, builds their codes, works out the size of both forms
 * and writes the one chosen; both store symbols relative to the least one.
 */
#include "cache/codec/symbol_encoder.h"

#include "cache/codec/code_tree.h"
#include "cache/codec/sg_format.h"
#include "cdrutils/log.h"

#include <algorithm>

namespace CDRUtils {
namespace {

/// Symbols are stored as their distance from the least.
struct SymbolRange {
    // These defaults serve an empty sequence, which gets a valid header with a width of 1.
    uint32_t base = 0;
    int64_t size = 1;
    int valueBits = 1;

    explicit SymbolRange(std::span<const int32_t> symbols)
    {
        if (symbols.empty())
            return;
        const auto [least, greatest] = std::ranges::minmax(symbols);
        base = uint32_t(least);
        size = int64_t(greatest) - least + 1;
        // Taken from the size, not the greatest distance: symbols -3 to 4 have size 8 and get 4
        // bits. The width is therefore never 0, which would announce prefix codes to the decoder.
        // A size of 2^32 would give 33, but its distances fit in 32.
        valueBits = std::min(int(std::bit_width(uint64_t(size))), kSGWordBits);
    }

    // Unsigned wrap-around gives the right distance even where the signed difference would
    // overflow.
    uint32_t valueOf(int32_t symbol) const { return uint32_t(symbol) - base; }
};

template <class Array>
bool allocate(Array& array, int64_t count, const char* failureMessage)
{
    if (array.setExactSize(count))
        return true;
    logMessage("%s", failureMessage);
    return false;
}

/// The prefix code that suits one sequence of symbols.
class CodeTable {
public:
    explicit CodeTable(const SymbolRange& range) : range_(range) {}

    bool build(std::span<const int32_t> symbols) { return listEntries(symbols) && assignCodes(); }

    // Compares whole sizes, header and table included. With 1000 symbols of 4 bits, the raw form
    // takes 500 bytes; 8 entries with codes of 2000 bits in all give 2 + 250 + 10 in the first
    // test, which passes. An empty table fails that test, as 0 is less than 10, so nothing is
    // written from it.
    bool beatsRawSymbols(int64_t symbolCount) const
    {
        int64_t tableBits = kSGRawWidthBits + 2 * kSGWordBits + 2 * kSGTableWidthBits;
        int64_t codeBits = 0;
        for (int i = 0; i < entries_.count(); ++i) {
            tableBits += 1 + (hasNewWeight(i) ? weightBits() : 0) + range_.valueBits;
            codeBits += int64_t(entries_[i].weight) * codes_[i].length;
        }
        const int64_t rawBytes = symbolCount * range_.valueBits / 8;
        return rawBytes >= entries_.count() / 4 + codeBits / 8 + 10 && (tableBits + codeBits) / 8 < rawBytes + 8;
    }

    void writeTable(BitWriter& out) const
    {
        // Width 0 marks prefix codes. The order of the fields must match InitDecoder() and
        // readSymbolTable().
        out.writeBits(0, kSGRawWidthBits);
        out.writeBits(entries_.count(), kSGWordBits);
        out.writeBits(range_.base, kSGWordBits);
        out.writeBits(weightBits(), kSGTableWidthBits);
        out.writeBits(range_.valueBits, kSGTableWidthBits);
        // The entries go out in the order from which the codes were built, because the decoder
        // builds its own tree from this list. Sorting by weight puts equal weights side by side,
        // so each is written once.
        for (int i = 0; i < entries_.count(); ++i) {
            out.writeBits(hasNewWeight(i), 1);
            if (hasNewWeight(i))
                out.writeBits(entries_[i].weight, weightBits());
            out.writeBits(entries_[i].value, range_.valueBits);
        }
    }

    void writeCode(int32_t symbol, BitWriter& out) const
    {
        const Code& code = codes_[int(byValue_[range_.valueOf(symbol)])];
        // A code may have up to 63 bits, so it goes out in two parts, the low word first, as the
        // decoder follows codes from the lowest bit.
        out.writeBits(uint32_t(code.bits), std::min(code.length, kSGWordBits));
        if (code.length > kSGWordBits)
            out.writeBits(uint32_t(code.bits >> kSGWordBits), code.length - kSGWordBits);
    }

private:
    struct Code {
        uint64_t bits;
        int length;
    };

    /// The symbols that occur, the most frequent first.
    bool listEntries(std::span<const int32_t> symbols)
    {
        if (!allocate(byValue_, range_.size, "Encode newZeroedArray rates failed!\n"))
            return false;
        int distinct = 0;
        for (int32_t symbol : symbols)
            distinct += byValue_[range_.valueOf(symbol)]++ == 0;

        if (!allocate(entries_, distinct, "Encode newArray srt failed!\n"))
            return false;
        SGSymbol* next = entries_.begin();
        for (int64_t value = 0; value < range_.size; ++value)
            if (byValue_[value] > 0)
                *next++ = {uint32_t(value), byValue_[value]};

        // Breaking ties by value leaves no two entries equal, so the order depends on the symbols
        // alone although std::sort is not stable.
        std::sort(entries_.begin(), entries_.end(), [](const SGSymbol& a, const SGSymbol& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.value < b.value;
        });
        // The weights now live in the entries, which frees this array to lead from a value to its
        // entry.
        for (int i = 0; i < entries_.count(); ++i)
            byValue_[entries_[i].value] = i;
        return true;
    }

    bool assignCodes()
    {
        CdrArray<SGTreeNode, long long> nodes;
        if (!allocate(codes_, entries_.count(), "Encode newZeroedArray val2code failed!\n") ||
            !allocate(nodes, 2 * int64_t(entries_.count()), "Encode newArray tree failed!\n") ||
            !buildTree(entries_, nodes.data()))
            return false;

        // Weights that sum to less than 2^31 cannot make a code this long.
        constexpr int kLongestCode = 63;
        forEachCode(nodes.data(), kLongestCode, [&](uint32_t leaf, uint64_t bits, int length) {
            // Stored at the index of the symbol's entry, so that codes_[i] belongs to entries_[i],
            // as beatsRawSymbols() assumes.
            codes_[int(byValue_[nodes[leaf].value])] = {bits, length};
        });
        return true;
    }

    // The first entry is the heaviest, so its width suits all the others.
    int weightBits() const { return int(std::bit_width(entries_[0].weight)); }
    bool hasNewWeight(int entry) const { return entry == 0 || entries_[entry].weight != entries_[entry - 1].weight; }

    SymbolRange range_;
    CdrArray<uint32_t, long long, true> byValue_; ///< First each value's weight, then the index of its entry.
    CdrArray<SGSymbol> entries_;
    CdrArray<Code> codes_;
};

} // namespace

// With a minRun of 3, the integers 7 7 7 7 7 2 2 become 7 -4 2 2. minRun must be at least 1: then
// a group never grows, and writing cannot overtake reading. With 0, a single integer would gain a
// 0 behind it.
std::span<int32_t> collapseRuns(std::span<int32_t> values, int minRun)
{
    size_t kept = 0;
    for (size_t start = 0; start < values.size();) {
        const int32_t value = values[start];
        size_t end = start + 1;
        while (end < values.size() && values[end] == value)
            ++end;

        const int repeats = int(end - start - 1);
        values[kept++] = value;
        if (repeats >= minRun)
            values[kept++] = -repeats;
        else
            for (int i = 0; i < repeats; ++i)
                values[kept++] = value;
        start = end;
    }
    return values.first(kept);
}

void writeRawSymbols(std::span<const int32_t> symbols, BitWriter& out)
{
    const SymbolRange range(symbols);
    out.writeBits(range.valueBits, kSGRawWidthBits);
    out.writeBits(range.base, kSGWordBits);
    for (int32_t symbol : symbols)
        out.writeBits(range.valueOf(symbol), range.valueBits);
    out.finishWord();
}

bool buildCodeTables(std::span<const int32_t> symbols, BitWriter& out)
{
    CodeTable table{SymbolRange(symbols)};
    // An empty sequence has no entries to build a tree from and ends up in the raw form.
    if (!symbols.empty() && !table.build(symbols))
        return false;

    if (table.beatsRawSymbols(std::ssize(symbols))) {
        table.writeTable(out);
        for (int32_t symbol : symbols)
            table.writeCode(symbol, out);
        out.finishWord();
    } else {
        writeRawSymbols(symbols, out);
    }
    return !out.failed();
}

} // namespace CDRUtils
