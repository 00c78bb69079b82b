#pragma once

// A file layout described once, as a table of sections, and the compile-time check that holds
// a traversal (the one walk over a layout that the decoder and the encoder share) against it.

#include <array>
#include <cstddef>
#include <string_view>

namespace vantrixer {

struct LayoutSection {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
};

template <std::size_t N>
consteval bool sectionsAreContiguous(const std::array<LayoutSection, N>& sections)
{
    for (std::size_t i = 1; i < N; ++i) {
        if (sections[i].offset != sections[i - 1].offset + sections[i - 1].size) {
            return false;
        }
    }
    return sections.front().offset == 0;
}

template <std::size_t N>
consteval const LayoutSection& sectionNamed(const std::array<LayoutSection, N>& sections, std::string_view name)
{
    for (const LayoutSection& section : sections) {
        if (section.name == name) {
            return section;
        }
    }
    throw "no section of that name";  // stops compilation
}

namespace layout_check {

// Stand-ins for a state's fields in the check: their size, nothing behind them.
template <class T>
struct Sized {};
struct AreaShape {
    std::size_t bytes;
};

// Walks a traversal at compile time: a step out of order, missing or of the wrong size, or
// one that names a section the table lacks, stops the build.
template <const auto& sections>
class Check {
public:
    template <class T>
    constexpr void word(std::string_view name, const Sized<T>&) { step(name, sizeof(T)); }
    constexpr void word(std::string_view name, const std::uint32_t&) { step(name, 4); }
    constexpr void zeroWord(std::string_view name) { step(name, 4); }
    template <class T>
    constexpr void flagWord(std::string_view name, const Sized<T>&) { step(name, 4); }
    template <class T>
    constexpr void byte(std::string_view name, const Sized<T>&) { step(name, 1); }
    template <class T>
    constexpr void onOffByte(std::string_view name, const Sized<T>&) { step(name, 1); }
    template <class T>
    constexpr void bytes(std::string_view name, const Sized<T>&) { step(name, sizeof(T)); }
    template <class T, std::size_t N>
    constexpr void bytes(std::string_view name, const std::array<T, N>&) { step(name, sizeof(T) * N); }
    template <class T>
    constexpr void bytes(std::string_view name, const Sized<T>&, std::size_t leading) { step(name, leading); }
    template <class T>
    constexpr void words(std::string_view name, const Sized<T>&) { step(name, sizeof(T)); }
    template <class T>
    constexpr void memoryMap(std::string_view name, const Sized<T>&) { step(name, sizeof(T)); }
    template <class List, class State>
    constexpr void list(std::string_view name, const List&, const State&) { step(name, sizeOf(name)); }
    constexpr void area(std::string_view name, const AreaShape& area) { step(name, area.bytes); }
    constexpr void area(std::string_view name, const AreaShape& area, std::size_t leading)
    {
        if (leading > area.bytes) {
            throw "a traversal takes more of an area than it has";
        }
        step(name, leading);
    }
    constexpr void zeros(std::string_view name, std::size_t count) { step(name, count); }

    std::size_t position = 0;

private:
    static constexpr std::size_t sizeOf(std::string_view name)
    {
        for (const LayoutSection& section : sections) {
            if (section.name == name) {
                return section.size;
            }
        }
        throw "a traversal names a section that the table lacks";
    }

    constexpr void step(std::string_view name, std::size_t size)
    {
        for (const LayoutSection& section : sections) {
            if (section.name == name) {
                if (section.offset != position) {
                    throw "a traversal reaches a section at another offset than the table gives";
                }
                if (section.size != size) {
                    throw "a traversal gives a section another size than the table";
                }
                position += size;
                return;
            }
        }
        throw "a traversal names a section that the table lacks";
    }
};

}  // namespace layout_check

}  // namespace vantrixer
