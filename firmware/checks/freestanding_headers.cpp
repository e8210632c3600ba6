// Compiled by the firmware build only: the freestanding C++ headers of the
// firmware build give the results the standard asks for.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace {

enum class Small : unsigned char { A };
struct Plain {
  int x;
};
struct Base {
  virtual ~Base() = default;
  virtual void F() = 0;
};
struct Derived : Base {
  void F() override {}
};

static_assert(std::is_same_v<std::remove_cvref_t<const int &>, int>);
static_assert(std::is_same_v<std::make_unsigned_t<int8_t>, unsigned char>);
static_assert(std::is_same_v<std::make_signed_t<uint64_t>, long long>);
static_assert(std::is_same_v<std::underlying_type_t<Small>, unsigned char>);
static_assert(std::is_same_v<std::decay_t<int[3]>, int *>);
static_assert(std::is_same_v<std::decay_t<void(int)>, void (*)(int)>);
static_assert(std::is_integral_v<char16_t> && !std::is_integral_v<float>);
static_assert(std::is_signed_v<int> && std::is_unsigned_v<char16_t> && !std::is_signed_v<Plain>);
static_assert(std::is_trivially_copyable_v<Plain> && !std::is_trivially_copyable_v<Derived>);
static_assert(std::is_polymorphic_v<Base> && std::is_abstract_v<Base> && std::is_base_of_v<Base, Derived>);
static_assert(std::is_function_v<void()> && !std::is_function_v<void (*)()>);
static_assert(std::is_convertible_v<Derived *, Base *> && !std::is_convertible_v<Base *, Derived *>);
static_assert(std::is_trivially_destructible_v<Plain> && !std::is_trivially_destructible_v<Derived>);

static_assert(std::numeric_limits<int32_t>::max() == 2147483647);
static_assert(std::numeric_limits<int32_t>::min() == -2147483647 - 1);
static_assert(std::numeric_limits<int8_t>::min() == -128 && std::numeric_limits<int8_t>::max() == 127);
static_assert(std::numeric_limits<uint16_t>::max() == 0xFFFF && std::numeric_limits<char16_t>::max() == 0xFFFF);
static_assert(std::numeric_limits<uint64_t>::max() == ~0ULL && std::numeric_limits<int64_t>::digits == 63);
static_assert(std::numeric_limits<bool>::max() && !std::numeric_limits<bool>::min());
static_assert(std::numeric_limits<double>::epsilon() > 0.0 && std::numeric_limits<float>::digits == 24);

constexpr int SwapAndSum() {
  int a = 1;
  int b = 2;
  std::swap(a, b);
  int old = std::exchange(a, 5);
  return a * 100 + b * 10 + old;
}
static_assert(SwapAndSum() == 512);

constexpr size_t CountList(std::initializer_list<int> list) {
  size_t n = 0;
  for (int v : list) n += static_cast<size_t>(v);
  return n + list.size() * 1000;
}
static_assert(CountList({1, 2, 3}) == 3006);

static_assert(std::make_index_sequence<4>::size() == 4);
static_assert(std::pair<int, char>(1, 'a').second == 'a');

// Placement new constructs in caller-provided storage.
[[maybe_unused]] Plain *ConstructPlainAt(void *where) { return new (where) Plain{7}; }

}  // namespace
