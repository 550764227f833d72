// Speed of the template engine on a realistic set: parsing the ten files a page view
// parses, and rendering a back-office table page of 1,000 rows. jinja_bench.py renders
// the same page with Jinja2 from the same data, for comparison.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reflect/record.hpp"
#include "templates/set.hpp"

namespace bench {

struct MotorcycleRow {
    std::string PtNo;
    std::string ModelName;
    std::string FamilyName;
    std::string BrandName;
    std::string PdImg;
    std::string Status;
    std::string ProductType;
    double Price = 0;
    std::int64_t Count = 0;
};
TARVO_RECORD(MotorcycleRow, PtNo, ModelName, FamilyName, BrandName, PdImg, Status, ProductType, Price, Count)

struct ProductType {
    std::string Code;
    std::string Name;
};
TARVO_RECORD(ProductType, Code, Name)

struct BrandInfo {
    std::string Name;
    std::string Logo;
};
TARVO_RECORD(BrandInfo, Name, Logo)

struct UserInfo {
    std::string UserID;
    std::string UserName;
    std::string FullName;
};
TARVO_RECORD(UserInfo, UserID, UserName, FullName)

// The ten files in the order a page view parses them, the page first.
const std::vector<std::string> kFiles{
    "catalogue.html",
    "templates/navbar.html",
    "templates/footer.html",
    "templates/head_links.html",
    "backend_setting/templates/backend_head.html",
    "backend_setting/templates/backend_header.html",
    "backend_setting/templates/backend_menu.html",
    "backend_setting/templates/backend_footer.html",
    "backend_setting/templates/backend_js.html",
    "backend_setting/templates/datatable_code.html",
};

constexpr int kRows = 1000;

// Keep in step with make_data() in jinja_bench.py.
std::vector<MotorcycleRow> make_rows(int n) {
    const char* brands[] = {"Honda", "Yamaha", "Suzuki", "Kawasaki", "GPX", "Vespa"};
    const char* families[] = {"Wave", "Click", "PCX", "Scoopy", "Fino", "Aerox", "NMAX", "Ninja"};
    const char* types[] = {"AT", "SP", "SS", "MS", "FM", "OT"};
    std::vector<MotorcycleRow> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Room for "PT", up to ten digits of an int and the terminating zero; 1,000 rows give
        // PT00000 to PT00999.
        char pt[16];
        std::snprintf(pt, sizeof pt, "PT%05d", i);
        // Each column cycles with its own period, so rows differ without any randomness. Row 10,
        // for example, is PT00010, "PCX 110cc ...", brand GPX, type FM, status O, price 76,900 and
        // count 3.
        std::string family = families[i % 8];
        MotorcycleRow r;
        r.PtNo = pt;
        // The displacement is one of 110, 125, 140, 155 and 170. The Thai text and the "&" give
        // the page multi-byte characters and one that is special in HTML.
        r.ModelName = family + " " + std::to_string(110 + (i % 5) * 15) + "cc ล้อแม็ก & ดิสก์เบรก";
        r.FamilyName = family;
        r.BrandName = brands[i % 6];
        r.PdImg = "pd_" + std::to_string(i) + ".jpg";
        r.Status.assign(1, i % 3 != 0 ? 'O' : 'C');  // assign(const char*) trips a GCC 12 -Wrestrict false positive
        r.ProductType = types[i % 6];
        // 37 and 1000 share no factor, so the middle term takes 1,000 different values before it
        // repeats. Prices run from 39,900 to 139,800.50; odd rows end in .50, so row 1 costs
        // 43,600.50.
        r.Price = 39900 + (i * 37 % 1000) * 100 + (i % 2 != 0 ? 0.5 : 0.0);
        r.Count = i % 7;
        rows.push_back(std::move(r));
    }
    return rows;
}

// Builds the top-level names the page is rendered with. Apart from the rows everything is
// constant, date and year included, so the page does not depend on the day it is rendered.
tmpl::Value make_data(const std::vector<MotorcycleRow>& rows) {
    std::vector<ProductType> types{{"AT", "ออโตเมติก"}, {"SP", "สปอร์ต"}, {"SS", "กึ่งสปอร์ต"},
                                   {"MS", "มินิสปอร์ต"}, {"FM", "ครอบครัว"}, {"OT", "อื่น ๆ"}};
    std::vector<BrandInfo> brands;
    for (const char* b : {"Honda", "Yamaha", "Suzuki", "Kawasaki", "GPX", "Vespa", "Royal Enfield", "Benelli"}) {
        // The std::string in the middle makes both additions string concatenations; two plain char
        // pointers cannot be added.
        brands.push_back({b, std::string("/images/logo_brand/") + b + ".png"});
    }
    std::map<std::string, tmpl::Value> data;
    data["Motorcycles"] = tmpl::to_value(rows);
    data["ProductTypes"] = tmpl::to_value(types);
    data["NavbarBrands"] = tmpl::to_value(brands);
    // Copies the first three brands, Honda, Yamaha and Suzuki; the list above must keep at least
    // three entries for this range to be valid.
    data["NavbarEVBrands"] = tmpl::to_value(std::vector<BrandInfo>(brands.begin(), brands.begin() + 3));
    // The year 2567 is in the Buddhist calendar, 543 ahead of the common era, and so agrees with
    // CurrentYear 2024.
    data["CurrentDate"] = tmpl::Value::text("5 มกราคม 2567");
    data["User"] = tmpl::to_value(UserInfo{"1001", "somchai", "สมชาย ใจดี"});
    data["CurrentYear"] = tmpl::Value::integer(2024);
    data["CurrentPage"] = tmpl::Value::text("main_motorcycle_fuel");
    return tmpl::to_value(data);
}

// Writes two decimals and groups the whole part by thousands. Numbers below 1000, negative ones
// included, return before the grouping.
std::string format_number(double x) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    if (x < 1000) return s;
    std::size_t dot = s.find('.');
    std::string out;
    for (std::size_t i = 0; i < dot; ++i) {
        // dot - i is the number of whole digits still to write, so a comma goes in wherever that
        // is a multiple of three. For 76900.00 dot is 5 and the comma falls at i = 2, giving
        // 76,900.00; i > 0 keeps 139800.50 from starting with a comma.
        if (i > 0 && (dot - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out + s.substr(dot);
}

// The functions handed to the parser along with the files; formatNumber gives prices their commas
// and two decimals.
tmpl::FuncMap funcs() {
    tmpl::FuncMap f;
    f["add"] = tmpl::func([](std::int64_t a, std::int64_t b) { return a + b; });
    f["formatNumber"] = tmpl::func([](double x) { return format_number(x); });
    return f;
}

std::vector<tmpl::File> load() {
    tmpl::LoadResult r = tmpl::load_files(TARVO_TEMPLATE_FIXTURES, kFiles);
    // Without the template files there is nothing to measure, so the whole program ends here with
    // the loader's message.
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        std::exit(1);
    }
    return r.files;
}

void parse_ten_files(benchmark::State& state) {
    // Read before the loop, so this case times parsing alone; read_and_parse_ten_files does the
    // file reads inside its loop, and the difference between the two is the cost of reading.
    std::vector<tmpl::File> files = load();
    tmpl::FuncMap f = funcs();
    for (auto _ : state) {
        tmpl::ParseResult r = tmpl::Set::parse(files, f);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(parse_ten_files)->Unit(benchmark::kMicrosecond);

void read_and_parse_ten_files(benchmark::State& state) {
    tmpl::FuncMap f = funcs();
    for (auto _ : state) {
        tmpl::ParseResult r = tmpl::Set::parse_files(TARVO_TEMPLATE_FIXTURES, kFiles, f);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(read_and_parse_ten_files)->Unit(benchmark::kMicrosecond);

void build_page_data(benchmark::State& state) {
    // The rows are made once; the loop times turning them and the small lists into template
    // values.
    std::vector<MotorcycleRow> rows = make_rows(kRows);
    for (auto _ : state) {
        tmpl::Value v = make_data(rows);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(build_page_data)->Unit(benchmark::kMicrosecond);

void render_table_page(benchmark::State& state) {
    // Parsing and building the data happen once, before the loop, so only execute() and the growth
    // of the output string are timed.
    tmpl::ParseResult parsed = tmpl::Set::parse(load(), funcs());
    if (!parsed.ok()) {
        state.SkipWithError(parsed.error.c_str());
        return;
    }
    tmpl::Value data = make_data(make_rows(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new string for each pass, so no pass gains from memory the one before it had
        // allocated.
        std::string page;
        tmpl::Status s = parsed.set->execute(page, data);
        if (!s.ok()) {
            // After SkipWithError the loop must not go on, so the function returns at once and the
            // counters below are not set.
            state.SkipWithError(s.error.c_str());
            return;
        }
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    // kIsRate makes the library divide the iteration count by the elapsed time.
    state.counters["renders_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(render_table_page)->Arg(kRows)->Unit(benchmark::kMicrosecond);

}  // namespace bench

BENCHMARK_MAIN();
