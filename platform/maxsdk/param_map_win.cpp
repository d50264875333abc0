#include "maxsdk/param_map.h"

#include "maxsdk/core.h"
#include "maxsdk/hold.h"
#include "maxsdk/user_dlg_proc.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <cwchar>

namespace {

constexpr UINT kUpdateMessage = WM_APP + 1;

class ParamMap final : public IParamMap2, public ReferenceMaker {
public:
    /// The map whose pick button is pressed.
    static inline ParamMap* picking = nullptr;

    bool open(HWND parent, HINSTANCE module, int dialogId, const WCHAR* title)
    {
        InitCommonControls();
        if (!CreateDialogParamW(module, MAKEINTRESOURCEW(dialogId), parent, dialogProcedure, LPARAM(this)))
            return false;
        SetWindowTextW(dialog_, title);
        update();
        ShowWindow(dialog_, SW_SHOWNA);
        return true;
    }

    void close()
    {
        if (picking == this)
            picking = nullptr;
        if (dialog_)
            DestroyWindow(dialog_);
        SetUserDlgProc(nullptr);
        DeleteMe();
    }

    bool pick(INode* node)
    {
        if (!block_ || !block_->SetValue(pickedParameter_, now(), node))
            return false;
        picking = nullptr;
        return true;
    }

    HWND GetHWnd() const override { return dialog_; }
    IParamBlock2* GetParamBlock() const override { return block_; }

    void SetParamBlock(IParamBlock2* block) override
    {
        ReplaceReference(0, block);
        requestUpdate();
    }

    void SetUserDlgProc(ParamMap2UserDlgProc* procedure) override
    {
        if (ParamMap2UserDlgProc* previous = std::exchange(procedure_, procedure); previous && previous != procedure)
            previous->DeleteThis();
    }

    void Enable(ParamID id, bool enabled) override
    {
        forEachParameter([&](const ParamDef& parameter) {
            for (const int control : parameter.ui.controls) {
                if (parameter.id == id && control != 0)
                    EnableWindow(item(control), enabled);
            }
        });
    }

private:
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return block_; }
    void SetReference(int, ReferenceTarget* target) override { block_ = static_cast<IParamBlock2*>(target); }

    RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage, bool) override
    {
        requestUpdate();
        return RefResult::Succeed;
    }

    static TimeValue now() { return GetCOREInterface()->GetTime(); }
    HWND item(int control) const { return GetDlgItem(dialog_, control); }

    template <class Visit>
    void forEachParameter(Visit visit) const
    {
        for (int index = 0; block_ && index < block_->NumParams(); ++index)
            visit(block_->GetDesc()->GetParamDefByIndex(index));
    }

    static INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lparam);
            reinterpret_cast<ParamMap*>(lparam)->dialog_ = dialog;
        }
        auto* map = reinterpret_cast<ParamMap*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!map)
            return FALSE;

        map->handle(message, wparam, lparam);
        return map->procedure_ && map->block_ ? map->procedure_->DlgProc(now(), map, dialog, message, wparam, lparam)
                                              : FALSE;
    }

    void handle(UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == kUpdateMessage && updatePending_)
            update();
        else if (message == WM_INITDIALOG)
            forEachParameter([&](const ParamDef& parameter) { fillList(parameter.ui); });
        else if (message == WM_COMMAND)
            forEachParameter([&](const ParamDef& parameter) { command(parameter, LOWORD(wparam), HIWORD(wparam)); });
        else if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lparam)->code == UDN_DELTAPOS)
            forEachParameter([&](const ParamDef& parameter) { spin(parameter, *reinterpret_cast<NMUPDOWN*>(lparam)); });
        else if (message == WM_NCDESTROY)
            dialog_ = nullptr;
    }

    void fillList(const ParamUI& ui)
    {
        for (const WCHAR* text : ui.items)
            ComboBox_AddString(item(ui.controls[0]), text);
    }

    void command(const ParamDef& parameter, int control, int code)
    {
        const auto [first, second] = parameter.ui.controls;
        if (control == 0 || (control != first && control != second))
            return;

        const ControlType type = parameter.ui.type;
        if (type == ControlType::CheckBox && code == BN_CLICKED) {
            edit(parameter, Button_GetCheck(item(control)) == BST_CHECKED);
        } else if (type == ControlType::RadioButtons && code == BN_CLICKED) {
            edit(parameter, control == second);
        } else if (type == ControlType::DropDownList && code == CBN_SELCHANGE) {
            edit(parameter, ComboBox_GetCurSel(item(control)));
        } else if (type == ControlType::Spinner && code == EN_KILLFOCUS && Edit_GetModify(item(first))) {
            takeTypedNumber(parameter);
        } else if (type == ControlType::PickNode && code == BN_CLICKED) {
            picking = picking == this ? nullptr : this;
            pickedParameter_ = parameter.id;
            requestUpdate();
        }
    }

    void takeTypedNumber(const ParamDef& parameter)
    {
        WCHAR text[64];
        GetDlgItemTextW(dialog_, parameter.ui.controls[0], text, std::size(text));
        WCHAR* end = nullptr;
        if (const double number = std::wcstod(text, &end); end != text && std::isfinite(number))
            edit(parameter, number);
        requestUpdate();
    }

    /// Whole numbers step by one, others by about a hundredth of their size.
    void spin(const ParamDef& parameter, const NMUPDOWN& click)
    {
        if (parameter.ui.type != ControlType::Spinner || int(click.hdr.idFrom) != parameter.ui.controls[1])
            return;
        const double value = numberOf(parameter);
        const double scaled = std::pow(10.0, std::floor(std::log10(std::max(std::abs(value), 1.0))) - 2.0);
        edit(parameter, value - click.iDelta * (parameter.type == ParamType::Float ? scaled : 1.0));
    }

    double numberOf(const ParamDef& parameter) const
    {
        return parameter.type == ParamType::Float ? double(block_->GetFloat(parameter.id, now()))
                                                  : double(block_->GetInt(parameter.id, now()));
    }

    void edit(const ParamDef& parameter, double number)
    {
        GetHold().Begin();
        if (parameter.type == ParamType::Float)
            block_->SetValue(parameter.id, now(), float(number));
        else
            block_->SetValue(parameter.id, now(), int(std::clamp<double>(number, INT32_MIN, INT32_MAX)));
        GetHold().Accept(L"Parameter Change");
    }

    void requestUpdate()
    {
        if (dialog_ && !std::exchange(updatePending_, true))
            PostMessageW(dialog_, kUpdateMessage, 0, 0);
    }

    void update()
    {
        updatePending_ = false;
        forEachParameter([&](const ParamDef& parameter) { show(parameter); });
        Interval validity = kForever;
        if (procedure_ && block_)
            procedure_->Update(now(), validity, this);
    }

    void show(const ParamDef& parameter)
    {
        const auto [first, second] = parameter.ui.controls;
        switch (parameter.ui.type) {
        case ControlType::None:
            break;
        case ControlType::CheckBox:
            Button_SetCheck(item(first), numberOf(parameter) != 0);
            break;
        case ControlType::RadioButtons:
            CheckRadioButton(dialog_, first, second, numberOf(parameter) == 0 ? first : second);
            break;
        case ControlType::DropDownList:
            ComboBox_SetCurSel(item(first), int(numberOf(parameter)));
            break;
        case ControlType::Spinner: {
            WCHAR text[32];
            std::swprintf(text, std::size(text), parameter.type == ParamType::Float ? L"%g" : L"%.0f",
                          numberOf(parameter));
            SetWindowTextW(item(first), text);
            break;
        }
        case ControlType::PickNode: {
            const INode* node = block_->GetINode(parameter.id);
            SetWindowTextW(item(first), node ? node->GetName() : L"None");
            Button_SetState(item(first), picking == this);
            break;
        }
        }
    }

    IParamBlock2* block_ = nullptr;
    ParamMap2UserDlgProc* procedure_ = nullptr;
    HWND dialog_ = nullptr;
    ParamID pickedParameter_ = -1;
    bool updatePending_ = false;
};

} // namespace

IParamMap2* CreateRParamMap2(IParamBlock2* block, IRendParams* panel, HINSTANCE module, int dialogId,
                             const WCHAR* title, ParamMap2UserDlgProc* procedure, int /*category*/)
{
    ParamMap* map = panel && block ? new ParamMap : nullptr;
    if (!map)
        return nullptr;

    map->SetParamBlock(block);
    map->SetUserDlgProc(procedure);
    if (map->open(panel->window, module, dialogId, title))
        return map;
    map->close();
    return nullptr;
}

void DestroyRParamMap2(IParamMap2* map)
{
    if (map)
        static_cast<ParamMap*>(map)->close();
}

bool PickNodeInViewport(INode* node)
{
    return ParamMap::picking && ParamMap::picking->pick(node);
}
