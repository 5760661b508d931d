#pragma once
// Reading the atoms a host hands over, every header and every body checked
// against what holds it before a byte of it is read. The standard's loop
// macros check only where the next header starts, so a header or a value
// that runs past the end of its sequence or object would be read whole.
// Used by the plug-in on the audio thread: nothing here allocates.
#include <lv2/atom/atom.h>

#include <cstdint>

// Each event of the sequence whose header and body lie within the
// sequence's size; the walk ends at the first that does not, since nothing
// after it can be found.
template <typename Visit>
void forEachWholeEvent(const LV2_Atom_Sequence* sequence, Visit visit) {
    if (!sequence) return;
    const uint64_t size = sequence->atom.size;
    const uint8_t* body = reinterpret_cast<const uint8_t*>(&sequence->body);
    uint64_t at = sizeof(LV2_Atom_Sequence_Body);
    while (at + sizeof(LV2_Atom_Event) <= size) {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + at);
        const uint64_t end = at + sizeof(LV2_Atom_Event) + event->body.size;
        if (end > size) return;
        visit(*event);
        at = (end + 7) & ~uint64_t(7);
    }
}

// The value of the object's first property with `key` when its header and
// value lie within the object's size, else null. The object is an event's
// body, already checked to lie within its sequence.
inline const LV2_Atom* wholePropertyValue(const LV2_Atom_Object* object, LV2_URID key) {
    const uint64_t size = object->atom.size;
    const uint8_t* body = reinterpret_cast<const uint8_t*>(&object->body);
    uint64_t at = sizeof(LV2_Atom_Object_Body);
    while (at + sizeof(LV2_Atom_Property_Body) <= size) {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(body + at);
        const uint64_t end = at + sizeof(LV2_Atom_Property_Body) + property->value.size;
        if (end > size) return nullptr;
        if (property->key == key) return &property->value;
        at = (end + 7) & ~uint64_t(7);
    }
    return nullptr;
}

// An event's body as an object of `objectType` whose own header lies
// within it, else null.
inline const LV2_Atom_Object* wholeObject(const LV2_Atom_Event& event, LV2_URID objectType) {
    if (event.body.type != objectType || event.body.size < sizeof(LV2_Atom_Object_Body)) return nullptr;
    return reinterpret_cast<const LV2_Atom_Object*>(&event.body);
}

// The URID an atom holds, or 0 when it holds none.
inline LV2_URID uridIn(const LV2_Atom* atom, LV2_URID uridType) {
    if (!atom || atom->type != uridType || atom->size < sizeof(LV2_URID)) return 0;
    return reinterpret_cast<const LV2_Atom_URID*>(atom)->body;
}
