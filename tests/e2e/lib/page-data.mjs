// What each page file receives: the records the server hands to templates, their fields,
// and the keys of each page (its own keys plus the keys every page gets).

export const text = { k: 'text' };
export const int = { k: 'int' };
export const float = { k: 'float' };
export const list = (elem) => ({ k: 'list', elem });
const record = (name, fields) => ({ k: 'record', name, fields });
// A map with fixed keys: a missing key gives no value instead of an error.
const map = (name, fields) => ({ k: 'map', name, fields });
const texts = (...names) => Object.fromEntries(names.map((n) => [n, text]));

export const MotorcycleFuel = record('MotorcycleFuel', {
  ...texts('PtNo', 'PtName', 'PdImg', 'PdStatus', 'FmlStatus'),
  Count: int,
  ...texts('BrandNo', 'ProductTechName', 'ModelFName', 'FmlNo', 'BrandName', 'ModelName'),
  Price: float,
  ...texts('SerieNo', 'BrandLogo', 'ModelPage'),
  Monthly: float,
});
const Payment = record('Payment', { Months: int, Monthly: float });
const DownRow = record('DownRow', { DownPercent: int, DownAmount: float, Payments: list(Payment) });
export const PlanTable = record('PlanTable', { Rate: float, Months: list(int), Rows: list(DownRow) });
export const FamilyGroup = record('FamilyGroup', {
  FamilyName: text, BrandName: text, TotalCount: int, Motorcycles: list(MotorcycleFuel), BrandLogo: text,
});
export const BrandGroup = record('BrandGroup', { BrandName: text, Families: list(FamilyGroup) });
export const BrandInfo = record('BrandInfo', texts('Name', 'Logo'));
export const UserInfo = record('UserInfo', texts('UserID', 'UserName', 'FullName'));
export const Promotion = record('Promotion', {
  PN_ID: int,
  ...texts('PN_NAME', 'PN_DETAIL', 'PN_IMG_1', 'PN_DATE', 'PN_TIME', 'PN_ALLDETAIL_1', 'PN_STATUS', 'PN_TYPE',
    'PN_IMG_2', 'PN_IMG_3', 'PN_IMG_4', 'PN_ALLDETAIL_2', 'PN_ALLDETAIL_3', 'PN_ALLDETAIL_4', 'PN_STATUSCLOSE',
    'US_NAME', 'FNAME', 'PNS_STATUSNAME', 'PNT_TYPENAME', 'US_NAMEEDIT', 'PN_DATEEDIT', 'PN_TIMEEDIT',
    'FieldDate', 'FieldTime'),
});
export const ProductReview = record('ProductReview', {
  PR_ID: int,
  ...texts('PR_NAME', 'PR_DETAIL', 'PR_URL', 'PR_IMG', 'PR_YT_ID', 'PR_STATUS', 'US_NAME', 'PR_DATE', 'PR_TIME',
    'PR_TYPE', 'PNT_TYPENAME', 'US_NAMEEDIT', 'FNAME'),
});
export const NewsType = record('NewsType', texts('PNT_TYPE', 'PNT_TYPENAME'));
export const NewsGroup = record('NewsGroup', texts('PNS_STATUS', 'PNS_STATUSNAME'));
export const Province = record('Province', texts('PR_CODE', 'PR_NAME'));
export const Branch = record('Branch', texts('PR_CODE', 'BR_NAME', 'ADDRESS', 'MOBILE', 'GPS_N', 'GPS_E'));
const bool = { k: 'bool' };
export const CatalogueCount = record('CatalogueCount', {
  Page: text, Known: bool, Total: int, Shown: int, Hidden: int, NoPicture: int, NoType: int,
});
export const EnquiryStatus = record('EnquiryStatus', texts('code', 'name'));
const Choice = record('Choice', texts('key', 'label'));
// The enquiry form's data, on the pages that embed it.
const enquiryForm = { EnquiryStamp: text, EnquiryBranches: list(text), ContactTimes: list(Choice) };
const ArticlePart = record('ArticlePart', texts('Image', 'Text'));
export const Article = record('Article', {
  Id: int, ...texts('Path', 'Title', 'Summary', 'Image', 'Date', 'Time', 'Type', 'Published', 'Modified'),
  Images: list(text), Parts: list(ArticlePart),
});
export const VideoReview = record('VideoReview', {
  Id: int, ...texts('Title', 'Detail', 'Url', 'VideoId', 'Picture', 'Date', 'Uploaded', 'Type'),
});
export const Paging = record('Paging', { Page: int, Pages: int, Previous: int, Next: int, Total: int });
export const BrandEntry = map('brand entry', texts('BrandName'));
export const ProductTypeEntry = map('product type entry', texts('PT_NO', 'PT_NAME'));

export const COMMON = {
  NavbarBrands: list(BrandInfo),
  NavbarEVBrands: list(BrandInfo),
  CurrentDate: text,
  User: UserInfo,
  CurrentYear: int,
  CurrentPage: text,
  UploadLimit: int,
  SiteOrigin: text,
  CanonicalURL: text,
};

const catalogueResult = {
  Motorcycles: list(MotorcycleFuel),
  BrandGroups: list(BrandGroup),
  Brands: list(text),
  ProductTypes: list(ProductTypeEntry),
};
const fuelCategories = Object.fromEntries(
  ['GroupFamily', 'GroupAutomatic', 'GroupSport', 'GroupSemiSport', 'GroupMiniSport', 'GroupOthers']
    .map((k) => [k, list(FamilyGroup)]));
const fuelPage = {
  ...fuelCategories,
  Motorcycles: list(MotorcycleFuel),
  Brand: list(BrandEntry),
  // The families of the part asked for (the page's first ones, the rest, or all).
  Sent: map('families sent', fuelCategories),
  Part: text,
  More: bool,
};
const evPage = {
  ...Object.fromEntries(['GroupOne', 'GroupTwo', 'GroupThree', 'GroupFour'].map((k) => [k, list(MotorcycleFuel)])),
  Motorcycles: list(MotorcycleFuel),
  Brands: list(text),
  Brand: list(BrandEntry),
};

// Page file (relative to the site folder) -> its own keys.
export const PAGES = {
  'index.html': { NewsList: list(Promotion), VideoReviews: list(ProductReview), PromoList: list(Promotion) },
  'branches.html': { Provinces: list(Province), Branches: list(Branch) },
  '404.html': {},
  'search.html': { Query: text, Results: list(MotorcycleFuel), Total: int },
  'model.html': {
    Model: MotorcycleFuel, InStock: bool, FamilyName: text, Family: list(MotorcycleFuel), CataloguePage: text,
    CatalogueTitle: text, Instalments: PlanTable, ...enquiryForm,
  },
  'enquiry.html': enquiryForm,
  'privacy.html': {},
  'news.html': { Items: list(Article), Paging },
  'promotions.html': { Items: list(Article), Paging },
  'reviews.html': { Items: list(VideoReview), Paging },
  'news_item.html': { Article },
  'promotion.html': { Article },
  'product_motorcycle.html': fuelPage,
  'product_used_motorcycle.html': fuelPage,
  'product_ev.html': evPage,
  'product_used_ev.html': evPage,
  'backend_setting/index.html': {},
  'backend_setting/main.html': {
    NewFuel: CatalogueCount, UsedFuel: CatalogueCount, NewEv: CatalogueCount, UsedEv: CatalogueCount,
    OpenPromotions: int, OpenNews: int, NewEnquiries: int,
  },
  'backend_setting/main_settings.html': {
    InstalmentRate: text, InstalmentDown: text, InstalmentMonths: text, ExamplePrice: float, Example: PlanTable,
  },
  'backend_setting/main_enquiry.html': {
    EnquiryCount: int, FlaggedEnquiries: int, NewEnquiries: int, EnquiryStatuses: list(EnquiryStatus),
    EnquiryBranches: list(text), RetentionMonths: int, MailConfigured: bool, EnquiriesPerHour: int,
  },
  'backend_setting/main_motorcycle_fuel.html': catalogueResult,
  'backend_setting/main_used_motorcycle_fuel.html': catalogueResult,
  'backend_setting/main_motorcycle_ev.html': catalogueResult,
  'backend_setting/main_used_motorcycle_ev.html': catalogueResult,
  'backend_setting/main_promotion.html': { Promotions: list(Promotion) },
  'backend_setting/main_news.html': { NewsGroups: list(NewsGroup), NewsTypes: list(NewsType), Promotions: list(Promotion) },
  'backend_setting/main_product_review.html': { ProductReviews: list(ProductReview), NewsTypes: list(NewsType) },
};

// The nine shared files, in the order the server parses them after the page file.
export const SHARED = [
  'templates/navbar.html',
  'templates/footer.html',
  'templates/head_links.html',
  'backend_setting/templates/backend_head.html',
  'backend_setting/templates/backend_header.html',
  'backend_setting/templates/backend_menu.html',
  'backend_setting/templates/backend_footer.html',
  'backend_setting/templates/backend_js.html',
  'backend_setting/templates/datatable_code.html',
];

export function pageType(page) {
  return map(`data of ${page}`, { ...PAGES[page], ...COMMON });
}
