/*
 * Turns a path into an unchecked scene description, then lets command-line assignments change it.
 * `load` either parses the file as TOML or, for a cache file, puts the file's path into a built-in
 * default scene. `set` splits one assignment and writes it into the same tree, so it has to follow
 * `load`. Values are not judged here, apart from the form of the assignment and the name of its
 * target.
 */
#include "host/cli/scene_file.h"

#include "host/cli/files.h"

namespace Cli {
namespace {

// The simulator has no "cache" key until `load` assigns it, and `load` takes the first entry of
// the array. Its name is what makes `--set cache.PARAM=VALUE` reach it.
constexpr const char* kDefaultScene = R"(
image = { samples = 2, background = [0.02, 0.025, 0.035] }
camera = { position = [0.35, -1.0, 0.15], fov = 35 }
light = [
    { direction = [0.75, 0.3, -0.6], color = [2.6, 2.4, 2.1] },
    { direction = [-0.7, 0.6, -0.1], color = [0.3, 0.4, 0.55] },
]
simulator = [{ name = "cache" }]
)";

// `assign` reads its text as TOML, so a backslash in a path would start an escape: C:\new becomes
// "C:\\new".
std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (const char c : text)
        result += c == '"' || c == '\\' ? std::string{'\\', c} : std::string{c};
    return result + '"';
}

/// An object without a name is called after its kind, on its node as here.
Value& findSettings(Value& root, const std::string& name, const std::string& origin)
{
    std::vector<Value*> found;
    std::string known; // What NAME may be instead.
    for (const char* kind : {"simulator", "particles"})
        for (Value* object : root.list(kind)) {
            const Value* objectName = object->find("name");
            const std::string objectCalled = objectName ? objectName->asText() : std::string(kind);
            if (objectCalled == name)
                found.push_back(object);
            known += "'" + objectCalled + "', ";
        }
    if (found.size() > 1)
        throw SceneError(origin + ": several objects are called '" + name + "'; give each a name of its own");
    // Objects are looked at before the tables, and "params" is added when the object has none.
    if (!found.empty())
        return found.front()->table("params");
    if (name != "image" && name != "camera" && name != "volumes")
        throw SceneError(origin + ": no simulator or particle shader is called '" + name + "'; NAME is one of " +
                         known + "'image', 'camera' or 'volumes'");
    return root.table(name);
}

} // namespace

SceneFile SceneFile::load(const std::string& path)
{
    const std::string extension = extensionOf(path);
    if (extension != ".ovr" && extension != ".vdb" && extension != ".f3d")
        return {Value::parse(readFile(path), path), toPath(path).parent_path()};

    SceneFile file{Value::parse(kDefaultScene, path), {}, true};
    Value& simulator = file.root.get("simulator").items().front();
    simulator.assign("cache", quoted(path), "cache");
    return file;
}

void SceneFile::set(const std::string& assignment)
{
    const std::string origin = "--set " + assignment;
    const size_t equals = assignment.find('=');
    // The last dot before the equals sign splits the name, so names and values may hold dots:
    // "fire.v2.earg=1.5" gives "fire.v2", "earg" and "1.5".
    const size_t dot = assignment.rfind('.', equals);
    if (equals == std::string::npos || dot == std::string::npos)
        throw SceneError(origin + ": must have the form NAME.PARAM=VALUE");
    findSettings(root, assignment.substr(0, dot), origin)
        .assign(assignment.substr(dot + 1, equals - dot - 1), assignment.substr(equals + 1), origin);
}

} // namespace Cli
