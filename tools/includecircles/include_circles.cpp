// include_circles ROOT [--report-only LAYER]... LAYER...
//
// Finds include circles between the modules of driver code. A module is a
// folder and a file name without its extension (engine/store/setup_data: its
// header and its sources, with its private header foo_internal.h if it has
// one); module A uses module B when a file of A includes a
// header of B. A circle is a set of modules that each reach all the others
// (a strongly connected component of more than one module).
//
// Prints, per layer, how many of its modules sit in circles, then each
// circle with one of its include loops. Exits 1 when a circle touches a
// layer that is not listed with --report-only, 0 otherwise, 2 on bad use.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <queue>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Graph {
  std::vector<std::string> names;           // module paths, sorted
  std::vector<std::string> layers;          // each module's layer
  std::vector<std::set<size_t>> uses;       // module -> modules it includes
};

bool IsDriverFile(const fs::path &p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c";
}

// The module of a file: its path without the extension; a module's private
// header, foo_internal.h, belongs to foo.
std::string ModuleOf(const std::string &relative) {
  const size_t dot = relative.rfind('.');
  std::string module = dot == std::string::npos ? relative : relative.substr(0, dot);
  const std::string internal = "_internal";
  if (module.size() > internal.size() &&
      module.compare(module.size() - internal.size(), internal.size(), internal) == 0) {
    module.resize(module.size() - internal.size());
  }
  return module;
}

// The listed layer that holds RELATIVE (the longest matching folder).
std::string LayerOf(const std::string &relative, const std::vector<std::string> &layers) {
  std::string best;
  for (const std::string &layer : layers) {
    if (relative.compare(0, layer.size() + 1, layer + "/") == 0 && layer.size() > best.size()) {
      best = layer;
    }
  }
  return best;
}

Graph Load(const fs::path &root, const std::vector<std::string> &layers) {
  // file (relative to ROOT) -> module, for every driver file below a layer
  std::map<std::string, std::string> files;
  for (const std::string &layer : layers) {
    const fs::path dir = root / layer;
    if (!fs::is_directory(dir)) {
      continue;
    }
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
      if (entry.is_regular_file() && IsDriverFile(entry.path())) {
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        files[rel] = ModuleOf(rel);
      }
    }
  }
  Graph g;
  std::map<std::string, size_t> index;
  for (const auto &[file, module] : files) {
    index.emplace(module, 0);
  }
  for (auto &[module, i] : index) {
    i = g.names.size();
    g.names.push_back(module);
    g.layers.push_back(LayerOf(module, layers));
  }
  g.uses.resize(g.names.size());
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const auto &[file, module] : files) {
    std::ifstream in(root / file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) {
        continue;
      }
      const auto target = files.find(m[1].str());
      if (target != files.end() && target->second != module) {
        g.uses[index[module]].insert(index[target->second]);
      }
    }
  }
  return g;
}

// Tarjan's strongly connected components; returns the components of more
// than one module, each sorted, in the order of their first module.
std::vector<std::vector<size_t>> Circles(const Graph &g) {
  const size_t n = g.names.size();
  std::vector<size_t> order(n, SIZE_MAX), low(n, 0), stack;
  std::vector<bool> on_stack(n, false);
  std::vector<std::vector<size_t>> out;
  size_t next = 0;
  // An explicit stack of (module, position in its use list).
  for (size_t start = 0; start < n; ++start) {
    if (order[start] != SIZE_MAX) {
      continue;
    }
    std::vector<std::pair<size_t, std::set<size_t>::const_iterator>> work;
    auto visit = [&](size_t v) {
      order[v] = low[v] = next++;
      stack.push_back(v);
      on_stack[v] = true;
      work.emplace_back(v, g.uses[v].begin());
    };
    visit(start);
    while (!work.empty()) {
      auto &[v, it] = work.back();
      if (it != g.uses[v].end()) {
        const size_t w = *it++;
        if (order[w] == SIZE_MAX) {
          visit(w);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      const size_t done = v;
      work.pop_back();
      if (!work.empty()) {
        low[work.back().first] = std::min(low[work.back().first], low[done]);
      }
      if (low[done] == order[done]) {
        std::vector<size_t> component;
        size_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          component.push_back(w);
        } while (w != done);
        if (component.size() > 1) {
          std::sort(component.begin(), component.end());
          out.push_back(component);
        }
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The shortest include loop from the component's first module back to it.
std::vector<size_t> Loop(const Graph &g, const std::vector<size_t> &component) {
  const std::set<size_t> members(component.begin(), component.end());
  const size_t first = component.front();
  std::map<size_t, size_t> parent;
  std::queue<size_t> queue;
  queue.push(first);
  while (!queue.empty()) {
    const size_t v = queue.front();
    queue.pop();
    for (size_t w : g.uses[v]) {
      if (!members.count(w) || parent.count(w)) {
        continue;
      }
      parent[w] = v;
      if (w == first) {
        std::vector<size_t> loop{first};
        for (size_t u = v; u != first; u = parent[u]) {
          loop.push_back(u);
        }
        loop.push_back(first);
        std::reverse(loop.begin() + 1, loop.end() - 1);
        return loop;
      }
      queue.push(w);
    }
  }
  return {first};
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::cerr << "usage: include_circles ROOT [--report-only LAYER]... LAYER...\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<std::string> layers;
  std::set<std::string> report_only;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--report-only" && i + 1 < argc) {
      report_only.insert(argv[++i]);
    } else {
      layers.push_back(arg);
    }
  }
  for (const std::string &layer : report_only) {
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) {
      layers.push_back(layer);
    }
  }
  const Graph g = Load(root, layers);
  const std::vector<std::vector<size_t>> circles = Circles(g);

  std::map<std::string, std::pair<size_t, size_t>> figures;  // layer -> (in circles, modules)
  for (size_t i = 0; i < g.names.size(); ++i) {
    ++figures[g.layers[i]].second;
  }
  for (const auto &component : circles) {
    for (size_t m : component) {
      ++figures[g.layers[m]].first;
    }
  }
  std::cout << "modules in include circles, per layer:\n";
  for (const std::string &layer : layers) {
    const auto &[in_circles, modules] = figures[layer];
    std::cout << "  " << layer << ": " << in_circles << " of " << modules
              << (report_only.count(layer) ? " (not yet enforced)" : "") << "\n";
  }
  bool failed = false;
  for (const auto &component : circles) {
    bool enforced = false;
    for (size_t m : component) {
      enforced = enforced || !report_only.count(g.layers[m]);
    }
    failed = failed || enforced;
    std::cout << (enforced ? "include circle" : "include circle (not yet enforced)") << " of "
              << component.size() << " modules:";
    for (size_t m : component) {
      std::cout << " " << g.names[m];
    }
    std::cout << "\n  for example:";
    const std::vector<size_t> loop = Loop(g, component);
    for (size_t k = 0; k < loop.size(); ++k) {
      std::cout << (k ? " -> " : " ") << g.names[loop[k]];
    }
    std::cout << "\n";
  }
  return failed ? 1 : 0;
}
