#include "cdrutils/window/dialog_template.h"

#include "cdrutils/mem_stream.h"

namespace CDRUtils {

namespace {

constexpr uint16_t kTemplateVersion = 1;
constexpr uint16_t kExtendedSignature = 0xFFFF;
constexpr uint32_t kNoHelpId = 0;
constexpr uint32_t kSetFontStyle = 0x40;
constexpr uint16_t kNoMenu = 0;
constexpr uint16_t kDefaultDialogClass = 0;
constexpr uint16_t kAtomFollows = 0xFFFF;
constexpr uint16_t kNoExtraData = 0;

struct Font {
    uint16_t pointSize = 8;
    uint16_t weight = 400;
    uint8_t italic = 0;
    uint8_t characterSet = 1;
    WCHAR typeface[13] = TEXT("MS Shell Dlg");
};
static_assert(sizeof(Font) == 32);

} // namespace

/// Writes plain values one after the other, and remembers whether any was lost.
class CdrDlgCtor::Writer {
public:
    Writer() : failed_(stream_.Open()) {}

    template <class T>
    Writer& operator<<(const T& value)
    {
        return write(&value, sizeof value);
    }

    Writer& operator<<(const Text& text) { return write(text.characters, (text.length + 1) * int(sizeof(WCHAR))); }

    void alignToWord()
    {
        constexpr uint32_t kZeros = 0;
        write(&kZeros, -stream_.GetPos() & 3);
    }

    HeapArray<uint32_t> finish()
    {
        alignToWord();
        HeapArray<uint32_t> words;
        const int size = stream_.GetSize();
        if (failed_ || !newArray(words, size / sizeof(uint32_t)) || stream_.Seek(0) ||
            stream_.ReadBuffer(words.get(), size))
            return nullptr;
        return words;
    }

private:
    Writer& write(const void* data, int size)
    {
        failed_ = failed_ || stream_.WriteBuffer(data, size);
        return *this;
    }

    CdrMemStream stream_;
    bool failed_;
};

CdrDlgCtor::Text::Text(const WCHAR* text)
{
    for (; text && length < kMaxText && text[length]; ++length)
        characters[length] = text[length];
}

void CdrDlgCtor::setDialog(const WCHAR* title, Rect rect, uint32_t style, uint32_t exStyle)
{
    title_ = Text(title);
    rect_ = rect;
    style_ = style;
    exStyle_ = exStyle;
    controls_.clear();
    complete_ = true;
}

int CdrDlgCtor::addControl(ControlKind kind, int id, const WCHAR* text, uint32_t style, Rect rect)
{
    complete_ = complete_ && controls_.append({style, rect, kind, Text(text), id});
    return complete_ ? controls_.count() - 1 : -1;
}

HeapArray<uint32_t> CdrDlgCtor::build() const
{
    if (!complete_)
        return nullptr;
    Writer out;
    writeHeader(out);
    for (const CtrlDesc& control : controls_)
        writeControl(out, control);
    return out.finish();
}

void CdrDlgCtor::writeHeader(Writer& out) const
{
    out << kTemplateVersion << kExtendedSignature << kNoHelpId << exStyle_ << (style_ | kSetFontStyle)
        << uint16_t(controls_.count()) << rect_ << kNoMenu << kDefaultDialogClass << title_ << Font();
}

void CdrDlgCtor::writeControl(Writer& out, const CtrlDesc& control)
{
    constexpr uint32_t kNoExStyle = 0;
    out.alignToWord();
    out << kNoHelpId << kNoExStyle << control.style << control.rect << uint32_t(uint16_t(control.id)) << kAtomFollows
        << control.windowClass << control.text << kNoExtraData;
}

} // namespace CDRUtils
