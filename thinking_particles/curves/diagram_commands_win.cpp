// The commands of the curve editor's menu.
#include "cdrutils/numeric_locale.h"
#include "thinking_particles/curves/diagram_control.h"
#include "thinking_particles/curves/diagram_file.h"

#include <commdlg.h>

#include <cwchar>

namespace CDRUtils {
namespace {

constexpr const WCHAR* kCoordinatesFormat = L"x=%f y=%f";

using FilePath = std::array<WCHAR, 256>;

// Runs either file dialog over the editor's top-level window. The path must arrive zeroed, as both
// callers pass it, because the dialog takes existing text in the buffer as the initial file name.
// False means that no path was chosen.
bool askForPath(HWND editor, FilePath& path, BOOL(WINAPI* showDialog)(OPENFILENAMEW*), DWORD flags)
{
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = GetAncestor(editor, GA_ROOT);
    request.lpstrFilter = L"*.dgm\0*.dgm\0";
    request.lpstrDefExt = L"dgm";
    request.lpstrFile = path.data();
    request.nMaxFile = DWORD(path.size());
    request.Flags = flags | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return showDialog(&request);
}

// Uses the same format as parseCoordinates, so text confirmed unchanged parses again. %f prints
// six decimals: 0.25 appears as 0.250000.
void formatCoordinates(std::span<WCHAR> text, Vec2f value)
{
    const CNumericLocale decimalPoint;
    std::swprintf(text.data(), text.size(), kCoordinatesFormat, value.x, value.y);
}

// Both numbers must convert: "x=1" alone gives 1 instead of 2 and fails. %f also accepts infinity
// and NaN, so the caller has to test the result.
bool parseCoordinates(const WCHAR* text, Vec2f& value)
{
    const CNumericLocale decimalPoint;
    return std::swscanf(text, kCoordinatesFormat, &value.x, &value.y) == 2;
}

} // namespace

void CDiagramControl::onCommand(int id)
{
    switch (PointCommand(id)) {
    case PointCommand::DeleteSelected:
        return deleteSelected();
    case PointCommand::FitInView:
        return fitInView();
    case PointCommand::ClearAll:
        return clearAll();
    case PointCommand::EditMark:
        return editHotPoint();
    case PointCommand::AddMark:
        return addPoint(menuPoint(), false);
    case PointCommand::SaveToFile:
        return saveToFile();
    case PointCommand::LoadFromFile:
        return loadFromFile();
    case PointCommand::ToggleSmooth:
        return toggleSmooth();
    case PointCommand::ToggleLogarithmicX:
        return toggleFlag(DiagramFlag::LogarithmicX);
    case PointCommand::ToggleLogarithmicY:
        return toggleFlag(DiagramFlag::LogarithmicY);
    default:
        return MultiPoint::onCommand(id);
    }
}

// A true answer means that the hot point has a handle on each side, at the index before and the
// index after it, which toggleSmooth relies on.
bool CDiagramControl::hasHotKnot() const
{
    return !diagram_.isSpline() && Bezier::isKnot(hotPoint());
}

void CDiagramControl::addContextMenuItems(HMENU menu)
{
    // The base offers these by the selection of any point. Delete takes only keys or knots, and the menu does not
    // offer it for all of them; Edit Mark acts on the hot point.
    if (!canDeleteSelected() || selectedMarkCount() == markCount())
        EnableMenuItem(menu, UINT(PointCommand::DeleteSelected), MF_BYCOMMAND | MF_GRAYED);
    if (hotPoint() == kNoPoint)
        EnableMenuItem(menu, UINT(PointCommand::EditMark), MF_BYCOMMAND | MF_GRAYED);
    if (!hasHotKnot())
        return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, diagram_.bezier.points[hotPoint()].isSmooth() ? MF_CHECKED : MF_UNCHECKED,
                UINT_PTR(PointCommand::ToggleSmooth), L"Smooth");
}

void CDiagramControl::clearAll()
{
    // The hot point and the selection are indices into the old points, so they are dropped along
    // with them. The parent is told last, when both forms of the curve agree again.
    setHotPoint(kNoPoint);
    diagram_.clear();
    clearSelection();
    refresh(Follow::CurveFollowsValues);
    notify(PointNotification::PointsReplaced, 0);
    notifyView({});
}

void CDiagramControl::editHotPoint()
{
    if (hotPoint() == kNoPoint)
        return;
    WCHAR text[256];
    formatCoordinates(text, diagram_.values[hotPoint()]);
    // The rollout goes on updating while the box is open, and may take the hot point away.
    if (!Input(L"Coordinates", text, std::size(text), handle()) || hotPoint() == kNoPoint)
        return;

    Vec2f value{};
    // The position is tested as well as the value, because a finite number need not have a finite
    // place in the view, and the Bezier branch passes that place on to the curve.
    if (!parseCoordinates(text, value) || !value.isFinite() || !diagram_.toView(value).isFinite())
        return showError("Invalid input");

    // A key takes the typed value itself. A Bezier point goes through movePoint, which decides
    // where it ends up, so its value is read back from the curve.
    if (diagram_.isSpline())
        diagram_.values[hotPoint()] = value;
    else
        diagram_.bezier.movePoint(hotPoint(), diagram_.toView(value));
    refresh(diagram_.isSpline() ? Follow::CurveFollowsValues : Follow::ValuesFollowCurve);
    // Asked again after the refresh, since sorting may have moved the key: a key typed past its
    // right neighbour goes from index 1 to 2, and the hot point with it.
    notify(PointNotification::PointEdited, hotPoint());
}

void CDiagramControl::toggleSmooth()
{
    if (!hasHotKnot())
        return;
    Bezier::Point& knot = diagram_.bezier.points[hotPoint()];
    knot.setSmooth(!knot.isSmooth());
    if (knot.isSmooth()) // Moving the in-handle, if only to where it is, mirrors the out-handle.
        diagram_.bezier.movePoint(hotPoint() - 1, diagram_.position(hotPoint() - 1));
    // The mirrored handle has a new place in the view, so the values are taken from the curve and
    // not the other way round.
    refresh(Follow::ValuesFollowCurve);
    notify(PointNotification::PointEdited, hotPoint());
}

void CDiagramControl::toggleFlag(DiagramFlag flag)
{
    KUtils::Flags<DiagramFlag> flags = diagram_.flags();
    flags.set(flag, !flags.has(flag));
    diagram_.setFlags(flags);
    // Origin and span count in powers of ten on a logarithmic axis and in plain units otherwise,
    // so the old ones mean nothing after the switch. The view is fitted to the values, which stay
    // the same.
    fitInView();
}

void CDiagramControl::saveToFile()
{
    FilePath path{};
    if (!askForPath(handle(), path, GetSaveFileNameW, OFN_OVERWRITEPROMPT))
        return;

    std::FILE* const file = _wfopen(path.data(), L"wb");
    const bool written = file && writeDiagram(file, diagram_);
    // Kept apart from the write so that the file is closed even when writing failed. A failed
    // close counts as a failed save, since data may still be written at that point.
    const bool closed = file && std::fclose(file) == 0;
    if (!written || !closed)
        showError("Diagram control: Can't write to file");
}

void CDiagramControl::loadFromFile()
{
    FilePath path{};
    if (!askForPath(handle(), path, GetOpenFileNameW, 0))
        return;

    std::FILE* const file = _wfopen(path.data(), L"rb");
    const bool read = file && readDiagram(file, diagram_);
    if (file)
        std::fclose(file);
    // A failed read leaves the diagram as it was, so the hot point and the selection still fit it
    // and are kept.
    if (!read)
        return showError("Diagram control: Invalid file");

    setHotPoint(kNoPoint);
    clearSelection();
    refresh(Follow::ValuesFollowCurve);
    // The argument 1 sets a loaded curve apart from a cleared one, for which clearAll passes 0.
    notify(PointNotification::PointsReplaced, 1);
    notifyView({});
}

} // namespace CDRUtils
