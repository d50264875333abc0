// The tables of a scene file that become objects of the application's scene.

#include "host/cli/scene.h"

#include "host/cli/files.h"
#include "host/mainplugin/particle_shader.h"
#include "max/conversions.h"
#include "maxsdk/core.h"

#include <limits>
#include <sstream>

namespace Cli {
namespace {

using MainPlugin::ProceduralMap;

constexpr int kSphereSegments = 64;

/// Scales, then turns about x, y and z, then moves.
Matrix3 readPlacement(Value& table)
{
    // With no keys the result is the identity: scale 1, no turn, no shift. A single number for
    // "scale" applies to all three axes.
    KUtils::Vector scale(1.0f), degrees{}, position{};
    if (Value* value = table.find("scale"))
        scale = value->isArray() ? value->asVector() : KUtils::Vector(value->asFloat());
    table.read("rotation", degrees, &Value::asVector);
    table.read("position", position, &Value::asVector);

    // Factors apply from left to right, so the order of the products is the order of the steps.
    // With scale 2 and position [1, 0, 0], the point (1, 0, 0) goes to (2, 0, 0) and then to (3,
    // 0, 0); with the move first, the shift would be scaled too.
    Matrix3 placement = ScaleMatrix(toPoint3(scale));
    for (int axis = 0; axis < 3; ++axis)
        placement = placement * RotAngleAxisMatrix(Matrix3().GetRow(axis), degrees[axis] * KUtils::kPi / 180.0f);
    return placement * TransMatrix(toPoint3(position));
}

Mesh readShape(Value& table)
{
    // A sphere wins over a box. The "box" key then stays unread, so `rejectUnknownKeys` would
    // report it. With neither key, the error says that "box" is missing.
    if (Value* radius = table.find("sphere"))
        return MakeSphereMesh({}, radius->asPositive(), kSphereSegments);
    std::vector<Value>& corners = table.get("box").items(2);
    // The two corners may be any opposite pair: [1, 0, 0] and [0, 1, 1] give the box from (0, 0,
    // 0) to (1, 1, 1).
    const KUtils::Vector a = corners[0].asVector(), b = corners[1].asVector();
    return MakeBoxMesh({toPoint3(minPerAxis(a, b)), toPoint3(maxPerAxis(a, b))});
}

void readRamps(Value& table, MainPlugin::Ramps& ramps)
{
    // A colour row is a position followed by red, green and blue; an opacity row is a position and
    // one value. `items` rejects rows of another length.
    const auto colorKey = [](Value& row) {
        const std::vector<Value>& v = row.items(4);
        return MainPlugin::RampKey<KUtils::Color>{v[0].asFloat(), {v[1].asFloat(), v[2].asFloat(), v[3].asFloat()}};
    };
    const auto opacityKey = [](Value& row) {
        const std::vector<Value>& v = row.items(2);
        return MainPlugin::RampKey<float>{v[0].asFloat(), v[1].asFloat()};
    };
    // Shared by the four ramps; the type of the keys follows from what `toKey` returns. A ramp
    // without a key in the table is left as it is, while an empty array still reaches the setter.
    const auto read = [&](const char* name, auto toKey, auto setter) {
        Value* rows = table.find(name);
        if (!rows)
            return;
        std::vector<decltype(toKey(*rows))> keys;
        for (Value& row : rows->items())
            keys.push_back(toKey(row));
        // Only the setter's own complaint is translated, and it is reported on the whole ramp. A
        // bad number in a row has already thrown a `SceneError` that names that row.
        try {
            (ramps.*setter)(std::move(keys));
        } catch (const std::invalid_argument& error) {
            rows->fail(error.what());
        }
    };
    read("emission", colorKey, &MainPlugin::Ramps::setEmission);
    read("diffuse", colorKey, &MainPlugin::Ramps::setDiffuse);
    read("opacity", opacityKey, &MainPlugin::Ramps::setOpacity);
    read("fire_opacity", opacityKey, &MainPlugin::Ramps::setFireOpacity);
}

/// Other mistakes in the value are left to the parameter, which names what it takes.
void requireWithin(const Value& entry, ParamType type, const DocumentedRange& range)
{
    const auto* whole = std::get_if<int64_t>(&entry.content());
    const auto* number = std::get_if<double>(&entry.content());
    // The 0.0 is never compared, because an entry that is neither kind of number returns before
    // `contains` is called.
    const double value = whole ? double(*whole) : number ? *number : 0.0;
    if ((!whole && !number) || range.contains(value))
        return;
    std::ostringstream text;
    text << "must be " << (type == ParamType::Int ? "a whole number" : "a number");
    // An open upper end is worded by its lower one: a low of 0 that is excluded reads "greater
    // than 0", otherwise "of at least 0".
    if (range.high != std::numeric_limits<double>::infinity())
        text << " from " << range.low << " to " << range.high;
    else if (range.lowExcluded)
        text << " greater than " << range.low;
    else
        text << " of at least " << range.low;
    entry.fail(text.str());
}

/// With "selfshadow" 2 the fire lays its light on a grid of "gridreduct" percent of the cache's cells, which above 100
/// would be finer than the cache itself and cost memory for nothing.
void requireSelfShadowGridWithinCache(const MainPlugin::Parameters& parameters, Value& table)
{
    constexpr int kSelfShadowOnGrid = 2;
    constexpr float kCacheResolution = 100;
    const Value* entry = table.find("gridreduct");
    // The switches are read from the parameters, not the table, so values the file does not
    // mention count as well. With both set as here, a "gridreduct" of 150 fails; with "selfshadow"
    // 1 it passes this check.
    if (entry && parameters.isOn("al_enable") && parameters.getInt("selfshadow") == kSelfShadowOnGrid &&
        parameters.getFloat("gridreduct") > kCacheResolution)
        entry->fail("must be a number from 1 to 100 with al_enable and selfshadow 2, which light the smoke on a grid "
                    "of that resolution");
}

std::string nameOf(Value& table, std::string fallback)
{
    table.read("name", fallback, &Value::asText);
    return fallback;
}

} // namespace

void Scene::addTexture(Value& table)
{
    using enum ProceduralMap::Pattern;
    using Space = ProceduralMap::Space;
    // Keys that are absent keep the defaults of `Settings`.
    ProceduralMap::Settings settings;
    if (const Value* pattern = table.find("pattern"))
        settings.pattern =
            pattern->asChoice<ProceduralMap::Pattern>({{"noise", Noise}, {"checker", Checker}, {"gradient", Gradient}});
    if (const Value* space = table.find("space"))
        settings.space =
            space->asChoice<Space>({{"texture", Space::Texture}, {"object", Space::Object}, {"world", Space::World}});
    table.read("size", settings.size, &Value::asPositive);
    table.read("octaves", settings.octaves, &Value::asInt, 1, 16);
    if (Value* low = table.find("low"))
        settings.low = toMaxColor(low->asColor());
    if (Value* high = table.find("high"))
        settings.high = toMaxColor(high->asColor());

    const Value& name = table.get("name");
    // `emplace` leaves an existing entry alone, so a second texture of the same name is an error
    // instead of a silent replacement.
    if (!textures_.emplace(name.asText(), settings).second)
        name.fail("another texture has this name");
}

Texmap* Scene::makeTexture(const Value& name) const
{
    // Textures have to be added before the meshes, simulators and parameters that name them, since
    // the lookup happens at once. Each use gets a new map built from the stored settings, so two
    // materials with one texture name do not share an object.
    const auto found = textures_.find(name.asText());
    if (found == textures_.end())
        name.fail("no texture is called '" + name.asText() + "'");
    return new ProceduralMap(found->second);
}

void Scene::addMesh(Value& table)
{
    const MSTR name = ToMSTR(nameOf(table, "mesh").c_str());
    // Read before the node is created, so a mistake in the shape leaves no node behind.
    Mesh shape = readShape(table);
    INode& node = *GetCOREInterface()->CreateObjectNode(new TriObject(std::move(shape)), name.data());
    addNode(node, table);
    setMaterial(node, table);
}

void Scene::addSimulator(Value& table)
{
    // Other programs' caches mostly have Y up, ours Z. Alone or in a scene, a file shows the same way up. First,
    // since a new entry moves the others.
    if (const std::string name = table.get("cache").asText();
        extensionOf(name) != ".ovr" && !table.table("params").find("ifyz"))
        table.table("params").assign("ifyz", "true", name);
    // `cache` refers to an element of the table's vector of children, and its address goes into
    // `caches_` below. No key may be added to this table from here on, which is why the rest uses
    // `find` and not `Value::table`.
    const Value& cache = table.get("cache");
    const std::string name = nameOf(table, "simulator");
    MainPlugin::Simulator& simulator = plugin_.createSimulator(name, cachePath(cache));
    // `simulators_`, `simulatorNames_` and `chosenSources_` each get one entry per call, so one
    // index fits all three.
    simulators_.push_back(&simulator);
    // A file given alone is the simulator, and names itself.
    simulatorNames_.push_back(file_.frameContents  ? ""
                              : table.find("name") ? "simulator '" + name + "'"
                                                   : std::string("simulator"));
    std::vector<std::string>& chosen = chosenSources_.emplace_back();
    if (Value* params = table.find("params"))
        for (const char* key : {"targ", "earg", "darg", "sarg"})
            if (params->find(key))
                chosen.push_back(key);
    // Nothing is loaded yet. The function holds the simulator by reference, so the simulator must
    // stay at its address for as long as `caches_` is used.
    caches_.push_back({&cache, [&simulator](TimeValue t) { simulator.loadFrame(t); }});

    addNode(simulator.node(), table);
    setMaterial(simulator.node(), table);
    if (Value* ramps = table.find("ramps"))
        readRamps(*ramps, simulator.ramps());
    // Queued, not applied: a node parameter is looked up in `nodes_`, and it would fail here if it
    // named an object that is added later.
    if (Value* params = table.find("params"))
        parameterTables_.push_back({&simulator.parameters(), params, simulatorRanges()});

    Krender::Instancer copies{&simulator.node(), {}};
    for (Value* instance : table.list("instances"))
        copies.transforms.push_back(readPlacement(*instance));
    // A simulator without "instances" gets no instancer. An instance takes the same scale,
    // rotation and position keys as an object.
    if (!copies.transforms.empty())
        job_.instancers.push_back(std::move(copies));
}

void Scene::addParticles(Value& table)
{
    const Value& cache = table.get("cache");
    const std::string name = nameOf(table, "particles");
    MainPlugin::ParticleShader& shader = plugin_.createParticleShader(name, cachePath(cache));
    particleShaders_.emplace_back(&shader, name);
    // As for a simulator, the key and the shader are kept by address until the caches are loaded.
    caches_.push_back({&cache, [&shader](TimeValue t) { shader.loadFrame(t); }});
    addNode(shader.node(), table);

    for (const Value* system : table.list("systems"))
        shader.addSystem(system->asText());
    std::vector<float> sizeByAge;
    for (const Value* multiplier : table.list("size_by_age"))
        sizeByAge.push_back(multiplier->asFloat());
    // Called without the key too, with an empty list.
    shader.setSizeByAge(std::move(sizeByAge));
    if (Value* params = table.find("params"))
        parameterTables_.push_back({&shader.parameters(), params, particleShaderRanges()});
}

void Scene::addNode(INode& node, Value& table)
{
    // Only a name written in the file is registered. Two unnamed meshes therefore do not clash,
    // but no parameter can refer to them either. Names are shared by all kinds of objects, so a
    // mesh and a simulator cannot both be "fire".
    if (const Value* name = table.find("name"); name && !nodes_.emplace(name->asText(), &node).second)
        name->fail("another object has this name");
    if (const Value* visible = table.find("visible"))
        node.SetRenderable(visible->asSwitch());
    if (const Value* shadows = table.find("shadows"))
        node.SetCastShadows(shadows->asSwitch());

    const Matrix3 placement = readPlacement(table);
    // The placement holds at frame 0. Objects with a velocity are also noted in `motions_` with
    // this placement as their starting point; the others are not.
    node.SetNodeTM(0, placement);
    if (Value* velocity = table.find("velocity"))
        motions_.push_back({&node, placement, toPoint3(velocity->asVector())});
}

void Scene::setMaterial(INode& node, Value& table)
{
    // Every object given to this method gets a material, with the defaults of `Material` for
    // absent keys.
    Krender::Material material;
    table.read("color", material.diffuse, &Value::asColor);
    table.read("reflection", material.reflection, &Value::asColor);
    table.read("refraction", material.refraction, &Value::asColor);
    table.read("ior", material.ior, &Value::asPositive);
    table.read("absorption", material.absorption, &Value::asColor);
    if (const Value* texture = table.find("texture"))
        material.diffuseMap = makeTexture(*texture);
    node.SetMtl(Krender::createMaterial(material));
}

void Scene::setParameters(MainPlugin::Parameters& parameters, Value& table, std::span<const DocumentedRange> ranges)
{
    // `entries` marks all keys as read, so a misspelt parameter is reported here and not by
    // `rejectUnknownKeys`.
    for (Value& entry : table.entries()) {
        const std::optional<ParamType> type = parameters.typeOf(entry.key());
        if (!type)
            entry.fail("unknown parameter");
        if (const DocumentedRange* range = findRange(ranges, entry.key()))
            requireWithin(entry, *type, *range);
        // `set` refuses a value with `std::invalid_argument`, which becomes an error at this
        // entry. A `SceneError` from `toParameter` is a `runtime_error` and passes through
        // unchanged.
        try {
            parameters.set(entry.key(), toParameter(entry, *type));
        } catch (const std::invalid_argument& error) {
            entry.fail(error.what());
        }
    }
    // Checked after the loop because it depends on several parameters, which may stand in any
    // order in the table.
    if (parameters.typeOf("selfshadow")) // A simulator's.
        requireSelfShadowGridWithinCache(parameters, table);
}

MainPlugin::ParameterValue Scene::toParameter(Value& value, ParamType type)
{
    if (type == ParamType::Texmap)
        return makeTexture(value);
    // The value is the name of an object, so all objects must have been added before parameters
    // are converted.
    if (type == ParamType::Node) {
        const auto found = nodes_.find(value.asText());
        if (found == nodes_.end())
            value.fail("no object is called '" + value.asText() + "'");
        // `addNode` has already applied the object's "visible" key, so being a gizmo overrides
        // `visible = true`.
        if (value.key() == "gizmo") // A cutter would hide what it cuts.
            found->second->SetRenderable(false);
        return found->second;
    }
    if (type == ParamType::Color)
        return toMaxColor(value.asColor());

    // Tables and arrays are the empty structs of the variant and have no single value to pass on.
    // A bool, number or string goes on as it was written; whether it suits the parameter is for
    // `set` to decide.
    const auto scalar = [&](const auto& content) -> MainPlugin::ParameterValue {
        if constexpr (std::is_empty_v<std::remove_reference_t<decltype(content)>>)
            value.fail("must be a single value");
        else
            return content;
    };
    return std::visit(scalar, value.content());
}

std::string Scene::cachePath(const Value& cache) const
{
    // The `/` operator drops the folder when the cache path is absolute: folder "scenes" with
    // "fire.ovr" gives "scenes/fire.ovr", but "/data/fire.ovr" stays as it is. For a cache file
    // given alone the folder is empty.
    return toText(file_.folder / toPath(cache.asText()));
}

} // namespace Cli
