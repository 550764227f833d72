// A small ERP and website database that shows every rule of the catalogue: which products
// the catalogue lists, how their fields are read, how the public pages group them.
//
// Technical names say what a row is for. Fuel (series 002), new unless marked:
//   WAVE110      HONDA, family WAVE, type " A " (blanks), shown, units under two names (two rows)
//   WAVE125      HONDA, family WAVE (other code, same name), type "a" (lower case), shown, no units
//   SCOOPY       HONDA, family "SCOOPY " (trailing blank), model status "C"
//   PCX160       HONDA, family without a settings row
//   ADV160       HONDA, family status "C"
//   NOSET        HONDA, no settings row
//   CB300        HONDA, family STREET, type "S", shown, two units (different family codes)
//   CB150        HONDA, family STREET, type "S", shown, no units
//   YM-STREET    YAMAHA, codes with trailing blanks, family STREET, type "S", shown, one unit
//   BLANKFAM     HONDA, family name of blanks only, type "MN-S", shown
//   DEMON150     GPX (Thai brand name), type "SM-S", shown
//   NOPTYPE      HONDA, settings row without a type, shown
//   excluded:    TRIKE (family "รถสามล้อ"), WAVE-EV ("ไฟฟ้า" in the name), WAVE-TEST ("ทดสอบ"),
//                WAVE-ZERO (price 0), WAVE-NULL (price NULL), NOFAM (family name NULL),
//                NOFAMROW (family missing), EMPTYFML (family code ''), "" (technical name ''),
//                ZETA1 (brand ZZZ outside the fuel brands), SYM1 (brand SYM)
//   used:        WAVE110-U (one unit), WAVE125-U (no unit)
// Electric (series 039):
//   Y-10000, Y-18000-STOCK (units: two under YF1, one under OLD: two rows), Y-20000, Y-20000.01,
//   Y-30000 (family "ไฟฟ้า ROAD"), A-40000, A-40000.01, H-EV (HONDA: not in the EV brand
//   list), Y-NEG (price -1), Y-HIDDEN (status "C"); excluded: Y-TRIKE, Y-TEST;
//   used: Y-USED (one unit), Y-USED-NOSTOCK
#pragma once

namespace catalogue_fixture {

inline constexpr const char* kRows = R"sql(
INSERT INTO TARVODB.product_basebrand (BRAND_NO, BRAND_NAME, SERIE_NO) VALUES
  ('HON', 'HONDA', '002'), ('YMH  ', 'YAMAHA', '002'), ('GPX', 'จีพีเอ็กซ์', '002'),
  ('SYM', 'SYM', '002'), ('SYM ', 'SYM TWO', '002'), ('ZZZ', 'ZETA', '002'), ('KWS', 'KAWASAKI', '002'),
  ('HON', 'HONDA', '039'), ('YAD', 'YADEA', '039'), ('AIM', 'AIMA', '039'), ('TAD', 'TAILG', '039'),
  ('GPX', 'GPX EV', '039');

INSERT INTO TARVODB.PRODUCT_FAMILY (SERIE_NO, BRAND_NO, FML_NO, FML_NAME) VALUES
  ('002', 'HON', 'WAV', 'WAVE'), ('002', 'HON', 'WV2', 'WAVE'), ('002', 'HON', 'SCP', 'SCOOPY '),
  ('002', 'HON', 'PCX', 'PCX'), ('002', 'HON', 'ADV', 'ADV'), ('002', 'HON', 'STR', 'STREET'),
  ('002', 'YMH', 'STR', 'STREET'), ('002', 'HON', 'TRK', 'รถสามล้อ'), ('002', 'HON', 'NUL', NULL),
  ('002', 'HON', 'BLK', '   '), ('002', 'HON', '', 'NO CODE'), ('002', 'GPX', 'GPF', 'DEMON'),
  ('002', 'ZZZ', 'ZZF', 'ZETA ONE'), ('002', 'SYM', 'SYF', 'SYMPHONY'),
  ('039', 'YAD', 'YF1', 'YADEA CITY'), ('039', 'YAD', 'YF2', 'ไฟฟ้า ROAD'), ('039', 'YAD', 'YF3', 'สามล้อไฟฟ้า'),
  ('039', 'AIM', 'AF1', 'AIMA LINE'), ('039', 'HON', 'HF1', 'HONDA EV');

INSERT INTO TARVODB.PRODUCT_PRODUCTDATA
  (BRAND_NO, SERIE_NO, FML_NO, PRODUCT_TECHNAME, PRODUCT_NAME1, STD_SALEPRICE, PRODUCT_NUM, PTYPE_NO) VALUES
  ('HON', '002', 'WAV', 'WAVE110', 'Wave 110i  ', 45000, 1, 'N'),
  ('HON', '002', 'WV2', 'WAVE125', 'Wave 125i', 52000, 1, 'N'),
  ('HON', '002', 'SCP', 'SCOOPY', 'Scoopy i', 50000, 1, 'N'),
  ('HON', '002', 'PCX', 'PCX160', 'PCX 160', 99000, 1, 'N'),
  ('HON', '002', 'ADV', 'ADV160', 'ADV 160', 110000, 1, 'N'),
  ('HON', '002', 'WAV', 'NOSET', 'No settings', 33000, 1, 'N'),
  ('HON', '002', 'STR', 'CB300', 'CB300R', 120000, 1, 'N'),
  ('HON', '002', 'STR', 'CB150', 'CB150R', 90000, 1, 'N'),
  ('YMH ', '002', 'STR ', 'YM-STREET  ', 'XSR 155', 80000, 1, 'N'),
  ('HON', '002', 'BLK', 'BLANKFAM', 'Blank family', 31000, 1, 'N'),
  ('GPX', '002', 'GPF', 'DEMON150', 'Demon 150', 65000, 1, 'N'),
  ('HON', '002', 'WAV', 'NOPTYPE', 'No type', 32000, 1, 'N'),
  ('HON', '002', 'TRK', 'TRIKE', 'Trike', 60000, 1, 'N'),
  ('HON', '002', 'WAV', 'WAVE-EV', 'Wave ไฟฟ้า', 40000, 1, 'N'),
  ('HON', '002', 'WAV', 'WAVE-TEST', 'Wave ทดสอบ', 40000, 1, 'N'),
  ('HON', '002', 'WAV', 'WAVE-ZERO', 'Wave zero', 0, 1, 'N'),
  ('HON', '002', 'WAV', 'WAVE-NULL', 'Wave null', NULL, 1, 'N'),
  ('HON', '002', 'NUL', 'NOFAM', 'No family name', 30000, 1, 'N'),
  ('HON', '002', 'MIS', 'NOFAMROW', 'Missing family', 34000, 1, 'N'),
  ('HON', '002', '', 'EMPTYFML', 'Empty family code', 35000, 1, 'N'),
  ('HON', '002', 'WAV', '', 'Empty technical name', 36000, 1, 'N'),
  ('ZZZ', '002', 'ZZF', 'ZETA1', 'Zeta One', 70000, 1, 'N'),
  ('SYM', '002', 'SYF', 'SYM1', 'Symphony', 55000, 1, 'N'),
  ('HON', '002', 'WAV', 'WAVE110-U', 'Wave 110 used', 20000, 1, 'R'),
  ('HON', '002', 'WAV', 'WAVE125-U', 'Wave 125 used', 25000, 1, 'R'),
  ('YAD', '039', 'YF1', 'Y-10000', 'Yadea 10000', 10000, 1, 'N'),
  ('YAD', '039', 'YF1', 'Y-18000-STOCK', 'Yadea 18000', 18000, 1, 'N'),
  ('YAD', '039', 'YF1', 'Y-20000', 'Yadea 20000', 20000, 1, 'N'),
  ('YAD', '039', 'YF1', 'Y-20000.01', 'Yadea 20000.01', 20000.01, 1, 'N'),
  ('YAD', '039', 'YF2', 'Y-30000', 'Yadea 30000', 30000, 1, 'N'),
  ('AIM', '039', 'AF1', 'A-40000', 'Aima 40000', 40000, 1, 'N'),
  ('AIM', '039', 'AF1', 'A-40000.01', 'Aima 40000.01', 40000.01, 1, 'N'),
  ('HON', '039', 'HF1', 'H-EV', 'Honda EV', 45000, 1, 'N'),
  ('YAD', '039', 'YF1', 'Y-NEG', 'Yadea negative', -1, 1, 'N'),
  ('YAD', '039', 'YF1', 'Y-HIDDEN', 'Yadea hidden', 25000, 1, 'N'),
  ('YAD', '039', 'YF3', 'Y-TRIKE', 'Yadea trike', 50000, 1, 'N'),
  ('YAD', '039', 'YF1', 'Y-TEST', 'Yadea ทดสอบ', 50000, 1, 'N'),
  ('YAD', '039', 'YF1', 'Y-USED', 'Yadea used', 12000, 1, 'R'),
  ('YAD', '039', 'YF1', 'Y-USED-NOSTOCK', 'Yadea used no stock', 13000, 1, 'R');

INSERT INTO TARVODB.PRODUCT_VPRODUCTSERIAL (BRAND_NO, PRODUCT_TECHNAME, PRODUCT_NAME1, STD_SALEPRICE, FML_NO) VALUES
  ('HON', 'WAVE110', 'Wave 110i', 45000, 'WAV'), ('HON', 'WAVE110', 'Wave 110i', 45000, 'WAV'),
  ('HON', 'WAVE110', 'Wave 110i special', 45000, 'WAV'),
  ('HON', 'CB300', 'CB300R', 120000, 'STR'), ('HON', 'CB300', 'CB300R', 120000, 'OLD'),
  ('YMH', 'YM-STREET', 'XSR 155', 80000, 'STR'),
  ('HON', 'WAVE110-U', 'Wave 110 used', 20000, 'WAV'),
  ('YAD', 'Y-18000-STOCK', 'Yadea 18000', 18000, 'YF1'), ('YAD', 'Y-18000-STOCK', 'Yadea 18000', 18000, 'YF1'),
  ('YAD', 'Y-18000-STOCK', 'Yadea 18000', 18000, 'OLD'),
  ('YAD', 'Y-USED', 'Yadea used', 12000, 'YF1');

INSERT INTO CONFIG.NEWPXR_PRODUCT_TYPE (PT_NO, PT_NAME) VALUES
  ('A', 'Automatic'), ('F', 'Family'), ('S', 'Sport'), ('MN-S', 'Mini Sport'), ('SM-S', 'Semi Sport'), ('Z', NULL);

INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PT_NO, PD_STATUS, PD_IMG) VALUES
  ('WAVE110', 'HON', '002', ' A ', 'O', 'wave110.jpg'),
  ('WAVE125', 'HON', '002', 'a', 'O', NULL),
  ('SCOOPY', 'HON', '002', 'A', 'C', 'scoopy.jpg'),
  ('PCX160', 'HON', '002', 'A', 'O', NULL),
  ('ADV160', 'HON', '002', 'A', 'O', NULL),
  ('CB300', 'HON', '002', 'S', 'O', NULL),
  ('CB150', 'HON', '002', 'S', 'O', NULL),
  ('YM-STREET', 'YMH', '002', 'S', 'O', 'xsr.jpg'),
  ('BLANKFAM', 'HON', '002', 'MN-S', 'O', NULL),
  ('DEMON150', 'GPX', '002', 'SM-S', 'O', NULL),
  ('NOPTYPE', 'HON', '002', NULL, 'O', NULL),
  ('WAVE110-U', 'HON', '002', 'F', 'O', NULL),
  ('Y-10000', 'YAD', '039', NULL, 'O', NULL), ('Y-18000-STOCK', 'YAD', '039', NULL, 'O', NULL),
  ('Y-20000', 'YAD', '039', NULL, 'O', NULL), ('Y-20000.01', 'YAD', '039', NULL, 'O', NULL),
  ('Y-30000', 'YAD', '039', NULL, 'O', NULL), ('A-40000', 'AIM', '039', NULL, 'O', NULL),
  ('A-40000.01', 'AIM', '039', NULL, 'O', NULL), ('H-EV', 'HON', '039', NULL, 'O', NULL),
  ('Y-NEG', 'YAD', '039', NULL, 'O', NULL), ('Y-HIDDEN', 'YAD', '039', NULL, 'C', NULL),
  ('Y-USED', 'YAD', '039', NULL, 'O', NULL);

INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML (BRAND_NO, FML_NO, SERIE_NO, FML_STATUS) VALUES
  ('HON', 'WAV', '002', 'O'), ('HON', 'WV2', '002', 'O'), ('HON', 'SCP', '002', 'O'), ('HON', 'ADV', '002', 'C'),
  ('HON', 'STR', '002', 'O'), ('YMH', 'STR', '002', 'O'), ('HON', 'BLK', '002', 'O'), ('GPX', 'GPF', '002', 'O'),
  ('YAD', 'YF1', '039', 'O'), ('YAD', 'YF2', '039', 'O'), ('AIM', 'AF1', '039', 'O'), ('HON', 'HF1', '039', 'O');
)sql";

}  // namespace catalogue_fixture
