/*
 * Describes a simulator's parameters as a table of names and defaults. The helpers from Define
 * make the entries, numbered() turns the list into one descriptor, and a function-local static
 * keeps it for callers to share. Nothing is read from a scene here: the table only says what a
 * parameter starts with, for example 60 for rendstep. The last five entries recur, in the same
 * order and with the same defaults, in the settings table of the atmospheric effect, so a new
 * default must go into both if they are to agree.
 */
#include "host/mainplugin/simulator_parameters.h"

#include "host/mainplugin/parameter_table.h"

namespace MainPlugin {

// The result is one read-only object for the whole program. Callers may keep the reference, and
// two calls give the same address.
const ParamBlockDesc2& simulatorParameters()
{
    using namespace Define;
    // Built on the first call and not at program start, so it does not depend on the order in
    // which globals of other files are initialised; concurrent first calls wait until one has
    // built it. The entries carry no number of their own, so their place is what numbered() has to
    // go by: a line put in before sampler, now second, would make it third and shift those after
    // it. The second number of a choice is nowhere below its default, as in 2 and 3 for noscatter.
    static const ParamBlockDesc2 description = numbered({
        // Mode and marching
        choice("rendMode", 0, 6),
        choice("sampler", 1, 2),
        integer("rendstep", 60),
        integer("rendshadstep", 150),
        toggle("jitter", true),
        toggle("optvolpass", true),
        toggle("pmprimary", false),
        toggle("pmbounces", false),
        toggle("volnorm", false),
        toggle("volzdepth", false),

        // Opacity
        choice("targ", 0, 25),
        fraction("smoketransp", 0.7f),
        fraction("skiptransp", 0.9999f),
        fraction("stoptransp", 0.005f),
        toggle("transpmode", false),
        texture("ttxt"),
        toggle("mod_t", false),
        number("borderFade", 0.0f),

        // Smoke colour
        choice("darg", 5, 25),
        gray("simple_color", 0.8f),
        texture("dtxt"),
        toggle("mod_d", false),
        number("difmul", 1.0f),

        // Fire
        choice("earg", 1, 25),
        choice("fire_opacity_mode", 0, 2),
        texture("etxt"),
        toggle("mod_e", false),
        number("emult", 1.0f),
        texture("ettxt"),
        choice("mod_et", 0, 2),
        number("etmult", 1.0f),

        // Lighting
        toggle("lightcache", true),
        number("subred", 0.0f),
        choice("noscatter", 2, 3),
        number("transfext", 1.0f),
        number("transfown", 1.0f),
        number("brdfscatter", 0.25f),
        number("brdfscatternogi", 0.25f),
        number("shad_strength", 1.0f),
        integer("bounces", 0),

        // Fire lights
        toggle("al_enable", false),
        toggle("persistlights", false),
        number("lightsmult", 1.0f),
        number("lightsmultself", 1.0f),
        number("radmult", 1.0f),
        choice("al_decay", 2, 2),
        number("al_cutoff", 0.001f),
        choice("selfshadow", 2, 2),
        number("gridreduct", 25.0f),
        number("self_illum_map_min_pow", 0.1f),
        integer("subdivs", 4),
        integer("gisubdivs", 500),
        integer("csubdivs", 1000),

        // Surface and heat haze
        choice("sarg", 2, 25),
        texture("stex"),
        number("surflevel", 0.5f),
        toggle("solidbelow", false),
        toggle("usebias", false),
        number("bias", 0.0f),
        number("hhfactor", 1.0f),

        // Cutter
        toggle("usegizmo", false),
        node("gizmo"),
        toggle("invgizmo", false),

        // Displacement
        toggle("displacement", false),
        texture("displ2"),
        number("displmul", 1.0f),
        choice("displ2d", 1, 3),
        toggle("fadebylevel", false),
        number("displfade", 0.0f),
        toggle("fadebyvel", false),
        number("displvelfade", 0.0f),
        toggle("usefadeobj", false),
        number("displgeomfade", 0.0f),

        // Motion blur
        number("mbmult", 1.0f),
        toggle("mbgrid", false),
        integer("mbsmooth", 3),

        // Cache and playback
        text("usrchmap"),
        toggle("ifyz", false),
        choice("frmblend", 0, 2),
        choice("animmode", 0, 2),
        number("play_speed", 1.0f),
        integer("playat", 0),
        integer("inpoffset", 0),
        integer("inplength", 0),
        number("t2f", 0.0f),
        integer("loopjnt", 0),
        toggle("loadnearest", false),
        toggle("enablesmoothtemp", false),
        gray("smoothtemp", 0.0f),
        toggle("enablesmoothsmoke", false),
        gray("smoothsmoke", 0.0f),
        toggle("enablesmoothuvw", false),
        gray("smoothuvw", 0.0f),
        toggle("enablesmoothfuel", false),
        gray("smoothfuel", 0.0f),
        toggle("enablesmoothvel", false),
        gray("smoothvel", 0.0f),

        // Kept by the libraries
        muteBits(),
        toggle("exportasvolgrid", false),
        toggle("prob_rend", false),
        number("gamma_mult", 1.0f),
        integer("prob_samples", 2),
        integer("prob_samples_gi", 1),
    });
    return description;
}

} // namespace MainPlugin
