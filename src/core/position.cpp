/*
 * Fills the engine's shared lookup tables and rebuilds everything in a Position that can be worked
 * out from its board. initialisePosition runs first, with the piece values: it writes the exchange
 * values, the piece-square table, the material codes and the FEN letter tables. After that a
 * position is made in two steps: clearPosition gives an empty board, and once pieces, side to
 * move, castling rights and en-passant square are set, derivePositionData computes sets, counts,
 * balance, signature, keys and phase. That step reads pieceSquareTable, so a position derived
 * before the tables are filled gets a balance without material. The phase and signature tables are
 * constants and are checked while compiling.
 */
#include "core/position.h"

#include "core/bitboard.h"
#include "core/fen.h"

// Exchange value by piece code, 0 for an empty square. getNextMove compares victim and attacker
// through it: a capture of an equal or dearer piece is returned at once, and the rest go through
// getExchangeValue. An en-passant capture or a promotion without capture finds 0 on its to square,
// so it takes the second way.
int32_t pieceValue[16];
// Material plus square bonus for each piece code and square, opening and endgame packed in one
// value. Black rows are not negated; the colour is passed to adjustBalance separately. Rows 0 to 3
// belong to no piece and stay zero.
PackedScore pieceSquareTable[16][64];
// Condenses one set of four piece counts into a small code; buildMaterialCodeTable defines both
// the index and the code.
int32_t materialCodeTable[MATERIAL_CODE_TABLE_SIZE];

// Row c (piece codes 4..15), column s: key of piece c on square s. Row 0 holds
// the castling-rights keys (entries 0..15) and the en-passant keys (16..23,
// 40..47); rows 1 and 2 serve the king-shelter cache; row 3 is unused.
// Generated once by splitmix64 from the seed 0x7a3c5e1f90b4d268, skipping
// zero and repeated values: 1024 distinct non-zero constants.
const uint64_t zobristKeys[16][64] = {
    {
        0x66c0958a39a6d854ULL, 0xc5ce2985ec533a26ULL, 0xf231631ba0207e6cULL, 0x8ef2861618b2cec1ULL,
        0x88d3319a2f04241fULL, 0x5418464259b5cc09ULL, 0x17c36b4343a76844ULL, 0x8088dd584c767abbULL,
        0x88d339211f1f4a3fULL, 0x1692acf1e022f2baULL, 0xcaafe9ec8f555beaULL, 0xb58d6efaa8cff3b2ULL,
        0x585539a3452b30e2ULL, 0x9880de61e3156b3cULL, 0x08706bd4bd1b42b7ULL, 0xdd879dc9ea4cfce6ULL,
        0xd83d4c0ee7a9197dULL, 0x0266348b24fd0266ULL, 0x4b24486579662838ULL, 0x9e56743cb78d4ab6ULL,
        0xb456cc9885039a12ULL, 0x049775783904790dULL, 0xc49b973075f3f043ULL, 0x6816327058c87097ULL,
        0x7b53b8ff1b90bba5ULL, 0x8ea2812fb4af2168ULL, 0x8e25cb5c1183cb64ULL, 0x256546a20169c4b7ULL,
        0x99a827a523ca69dcULL, 0x9b75e864b26055f4ULL, 0x78971dfa37b552b8ULL, 0x7c4fb89719e2d4daULL,
        0x84ccac01f3986b77ULL, 0xf8667a72bb4392a1ULL, 0x065c4785bf3b65ecULL, 0x4a54b543b2a69727ULL,
        0xe1253b9d636e8a55ULL, 0x9404cb6b9f8aa662ULL, 0x26d0ef09b2702c76ULL, 0x2a4499d370755b36ULL,
        0xdcbc150a85a093b9ULL, 0x544121c366191042ULL, 0x1de69ffdc5cc57bcULL, 0x3044373529f7e212ULL,
        0xae09fbe28d535b51ULL, 0xb56025eb16930d7eULL, 0xd97c3475d297bce8ULL, 0x81081fb10543d9afULL,
        0xfa1ed23077e25f5dULL, 0xefbb480d2346a944ULL, 0x096713cd6a3cdc61ULL, 0xb45cf48e1acde6ccULL,
        0xbccf18132c99772dULL, 0x35cffb3235d9b1a8ULL, 0xa39588835a758d86ULL, 0x943b59406289ecb0ULL,
        0x21de922ad1cdcc2eULL, 0x5ea6f5cb8b752743ULL, 0xec503dfec2c2ccbdULL, 0x299c46d7809e09b5ULL,
        0x86a7b6daea45d276ULL, 0x52ade4fb31cc3ef3ULL, 0x08442602bf565f87ULL, 0x8c1e567bd29ec525ULL,
    },
    {
        0x2ab55d2928a0c419ULL, 0x560ce9ab2a0ed59dULL, 0x936429ea499f9ea6ULL, 0x0b641acbcbee195cULL,
        0x653c9ae36b17f129ULL, 0x835f5d2e4b796cc2ULL, 0xbc374c1a9999f774ULL, 0xd46c2ef7088b4a45ULL,
        0x9f9261309855469cULL, 0x0e720af0918838ecULL, 0x13664387ee508577ULL, 0x5576166f3e00b2edULL,
        0x885c9bce31890fa7ULL, 0xddfadcc6b71b95a3ULL, 0xb0febde756ece99cULL, 0xc06d5ee0994c7190ULL,
        0x2ea3bbc982563c9fULL, 0xd835ea816c3b482dULL, 0x8018eb68530e072eULL, 0x69ad5ee97f7632e0ULL,
        0xd8f0dfd9cc8a5396ULL, 0x8efe3796fc28c706ULL, 0x35b6026d7038ceeaULL, 0xd9f1c3afb18e80e7ULL,
        0x15ab0f2ebc726037ULL, 0x344060efa26dd966ULL, 0xb9c30ee1b3cda1d4ULL, 0xde497109379bb200ULL,
        0x0158733dc48634e3ULL, 0xfdd0dcb792adc977ULL, 0xa63cc44562c1e058ULL, 0x8d09ce730f71d104ULL,
        0x7747484056e74d59ULL, 0x71df6d2dcd29354bULL, 0x70eda4c393ef5bfbULL, 0x75d27cf7ea11b653ULL,
        0xff075fe93a23b24fULL, 0x02cc9e834ad866c7ULL, 0x381a38bf69d464a3ULL, 0xfadf5af04c551062ULL,
        0x0f2e194e991a5062ULL, 0x269e7a822eebfd7eULL, 0x97fdb42b5aacc094ULL, 0x9191eefc10011a99ULL,
        0x83454dc9bbeaaf84ULL, 0x315d96424475b63fULL, 0x1160b795d0fd0122ULL, 0xe8bfb8ae12e16948ULL,
        0x1a9318da506b7806ULL, 0xcd7c92c2a82558d2ULL, 0x20e9d59e332bc806ULL, 0x89b99a920448558eULL,
        0xf0109f2c821c854bULL, 0x6b78489f1f79fe2bULL, 0x0606f862b28173e5ULL, 0xd712aaa01019e6c1ULL,
        0x4a24724f3d43210fULL, 0xe07ffe571844d1d2ULL, 0xb9e7a2329f009605ULL, 0x6ce6b6afe98a0a77ULL,
        0x986253952d341e80ULL, 0xfe00e42060238394ULL, 0xa3744ac3fd29a38fULL, 0x0bdcd326ebb23713ULL,
    },
    {
        0x39cacdec13b33199ULL, 0xea9b775d023c10a0ULL, 0xad4ae1c2ae87351cULL, 0x697f0d05540db837ULL,
        0x33b1c842614bb0cdULL, 0xc9a5a7feefb193dfULL, 0x7883932c1a346a74ULL, 0x65e95d864dae5c93ULL,
        0x5fc3dc34328285bcULL, 0x9112d3f7fb3adfe3ULL, 0xa00813854ecf7b5bULL, 0xd61e2106b59dbc84ULL,
        0x98aaa6894aeb954dULL, 0x854247246aa02b76ULL, 0x79778740c29392dcULL, 0xb5f7aaa5d7bc6824ULL,
        0x1597eff6118fad1dULL, 0xb1b1fd69f8979f03ULL, 0xbca1277daca565c7ULL, 0x989cdf846813c0a6ULL,
        0xedc922888470f10cULL, 0xea535bce6735ad14ULL, 0x82f54c4a6e034f1cULL, 0x1d9e8e7ef6bf619eULL,
        0x4f42c1f8c5c7faf7ULL, 0x2a23b9a1b5782498ULL, 0x2ab04868e116afacULL, 0xc793ba17a70c46dbULL,
        0x54cd0d8a81833755ULL, 0xf0a82bb4523bf2b1ULL, 0xd3fe1b8c71cbe7e1ULL, 0xe96f67122312cf75ULL,
        0x571ac652a5f782dfULL, 0xe36ded8aadf89eb5ULL, 0xfd6147dbb3df2baaULL, 0xe785dd633a638812ULL,
        0x6ed20df461396ccaULL, 0xafd933fe9b7afb99ULL, 0xc9d539804c907d95ULL, 0x8a45b6edfe03bbfbULL,
        0x1227a6b673da8143ULL, 0x34e4124e65146d2eULL, 0x43264cafdb077191ULL, 0x847edac683d69cbeULL,
        0x7fd9cbcc02deb875ULL, 0xe37ed80ec5720909ULL, 0x185b031206f1dc48ULL, 0xdd6d73682913590aULL,
        0x41d437f7644818bbULL, 0xf495ef5420eceba8ULL, 0x25f9152bc45522abULL, 0x702c12dc5b0d5ccfULL,
        0x05b8a4b92d6addafULL, 0xeed77c9e0c1bd497ULL, 0x258c4fde848191aaULL, 0x0513e90f72569fc5ULL,
        0x1e52ebf0295b10cdULL, 0xff50915ca128f3baULL, 0xcceef5292a4cf3e9ULL, 0xe51d566ffafbb5edULL,
        0xd95b15924e73e0caULL, 0x30dc19332c54e48dULL, 0xb19c1def43d9c814ULL, 0xad4e7f9dbf32d9a3ULL,
    },
    {
        0xf6d1566c6e012708ULL, 0x586cb9a9b5f8c2a4ULL, 0xf0108a280881a59aULL, 0x1c48618d69b16689ULL,
        0x3fbde20e06707171ULL, 0x9a01bfa41d42a297ULL, 0x89194c559c470c77ULL, 0x5c40f69f2f34f8c6ULL,
        0xb1e757ea1b8a5ebdULL, 0xe4223e860c7b6e12ULL, 0x2f906066765c0038ULL, 0xc12743831ce296d0ULL,
        0x92867503242baa20ULL, 0x3a2670c4f8e98bccULL, 0x0b6d35af6faa9fd2ULL, 0x7de779343460958fULL,
        0x882927b539af1ebbULL, 0xa4262ad7226c2dd6ULL, 0x580e4cb852a65d3eULL, 0x4d29dde65f3a2f0dULL,
        0x415843a159805d82ULL, 0xe43787451b7587a7ULL, 0x823eb27c76615422ULL, 0xf27c5d87938a159bULL,
        0x34953f3e0e7469f0ULL, 0x337cda8a5c270332ULL, 0x23a2397993f61ed8ULL, 0x16c57f5d87f98665ULL,
        0xe267460462b87f04ULL, 0xe8ca8714be69c57eULL, 0x0826406e352b279aULL, 0x2b7eb9cc8d103571ULL,
        0x25d4a43c67e2a31fULL, 0xc51dc195bc12f221ULL, 0xe25b331789c7f1ecULL, 0xf1cd0e286cf4af09ULL,
        0x9dd2909a3260cd45ULL, 0xe468521a7a1fedcfULL, 0x0ec67a2110c2bf4dULL, 0x77b7f6a1787a8619ULL,
        0x416fe7cea9eb7988ULL, 0xac373e5c6a8dff36ULL, 0xd1ffface65541482ULL, 0xbc52040cbc5336ddULL,
        0xba3a782a4df09a20ULL, 0x18f72137cbc73f5dULL, 0x403e9e1e8e1fb4f1ULL, 0xa6d06dd815613f1aULL,
        0x38392b47def0a942ULL, 0xe05062b809495d88ULL, 0x0518a7c46d9a7873ULL, 0xd285c7234b1dfcbbULL,
        0x0831fe58ce78fda4ULL, 0x5344253674275e2eULL, 0x12e6d9e98fe5cbd4ULL, 0x68f85444cfbc6061ULL,
        0xffffac222d51cac3ULL, 0xa997371a0f6d83f9ULL, 0xa8296a5eede17195ULL, 0xe1bf6e786e6e6cd2ULL,
        0xd7a713d8f78d67c9ULL, 0x055fa0792d0c5f1bULL, 0x272a5499fcb3fb1aULL, 0x9f99f2ba2019eb39ULL,
    },
    {
        0x1ae9ae53334dd54cULL, 0xc1c3271b25a60f4fULL, 0x314a1454322ae641ULL, 0x72fcb87a2a656b0eULL,
        0x6f031e6312cab250ULL, 0x73898634d5fab1e4ULL, 0x394b085237e91819ULL, 0xddb7eb31ac7e2fb4ULL,
        0xd5ad10dcc4466c9eULL, 0x918c9ede24a09cdfULL, 0x8f5030e7df5b2d16ULL, 0xe2da295c38d31729ULL,
        0xba0ffd3384472434ULL, 0x40d0dd7f57ecbc87ULL, 0x35e32f9fee4f2532ULL, 0xc8414e576411981bULL,
        0x22c924950ee034beULL, 0x78e132f1472fa08dULL, 0xe4e0af816b2395c5ULL, 0x3b8b3b9699fb4ea9ULL,
        0x78600d6f496493a0ULL, 0x684a0341dccb970bULL, 0xf5ab3bb79e9242b8ULL, 0x65f17a28acc49b41ULL,
        0x5214b703d01002a2ULL, 0xda482e9682a93477ULL, 0x6ae8d5b7949173ffULL, 0xeea42ebac6944043ULL,
        0xad568460917e6242ULL, 0xd333831289d4d562ULL, 0x25d0014c009363afULL, 0x760b5d503100b93dULL,
        0xcd76a83b9da33e24ULL, 0xe8cb0ea62f2a5e63ULL, 0x644d46baf9f5efebULL, 0x07c306876bf262d1ULL,
        0x4353081186364e27ULL, 0x77ae97e04cbd4155ULL, 0x6e9249e14be3f208ULL, 0x0575a83dcd8fca83ULL,
        0x98f2da38283c67e4ULL, 0x20f73b5573e88f79ULL, 0x5d55e1244bbaf1b4ULL, 0xf3ed5451e0035517ULL,
        0x054c0bc455f431cbULL, 0x87ff81f868c3d7f5ULL, 0x13a928cd08ff93edULL, 0x0935c13fe5db8eceULL,
        0x352ad1ec2858fbe2ULL, 0x63da6f6f48fcc68bULL, 0x61b09ee51bf45815ULL, 0xfaf1a5f7f434bd7aULL,
        0x77d66785f236734eULL, 0x2dae709572434d17ULL, 0x3a1e17fc76a4912cULL, 0x188f6b722ba786aeULL,
        0xe47e28c84370c662ULL, 0xd3bc6b2e1fb59431ULL, 0x9600e4300bd2a5c3ULL, 0xc8bf5f21d69b452fULL,
        0x99084a0959f60921ULL, 0x3c0201b2086639dfULL, 0x5b4c24cb046d2f94ULL, 0xb2b6eea481e57bdaULL,
    },
    {
        0xc56bf75b2e46d484ULL, 0xdf52e8a268c3d482ULL, 0xab34d0b55c90bc9fULL, 0x71a8a811dcb06d63ULL,
        0x4fa083269ecae5e5ULL, 0xb005b0d4dbb899e4ULL, 0x51a6f4b21819973dULL, 0x59d38cf5e9fd5cdeULL,
        0x2b658f34437d1fa6ULL, 0x7c4c2bd9170083e4ULL, 0x24a23ad1b37b094cULL, 0x1ce4e73e530b7051ULL,
        0x6a1a7d0cf339f310ULL, 0x1eb4c6e514668d76ULL, 0x83ffabb316823cd9ULL, 0x3fb173737e72faebULL,
        0xbcf324dcf103096dULL, 0x448faddec3db4496ULL, 0xec47b1e7a0cd39caULL, 0x82118d71418d60f3ULL,
        0x47230ad914963bfdULL, 0x488a41f18aafea74ULL, 0x5b396d375054cc4eULL, 0xc4cbcc38990311e7ULL,
        0x98b60c0a63e77de3ULL, 0x3d029665e1460d95ULL, 0x3631b0c90906f51aULL, 0x0d7164b8afe51588ULL,
        0x9135af369fc48dc5ULL, 0xe9cc630fc43500c3ULL, 0x34e3ed8ea1d6055eULL, 0x95228dd804f92e53ULL,
        0x701c52c6c2c0879dULL, 0x8844519ffd9ea277ULL, 0xc1f50f3f75bb7467ULL, 0xd155cfac612b507bULL,
        0xd603092bde910f6bULL, 0xd618e4909fe9cfe7ULL, 0x7a9d8af180c317d3ULL, 0x775415423b53d58cULL,
        0xd3877370bf1957afULL, 0x09c6f984c6e33387ULL, 0x162198d47f4a100eULL, 0xad950e5fe83c9bddULL,
        0x5475d9740c78f978ULL, 0xf9917144ed96d196ULL, 0xbe2f2294d313352bULL, 0xd42b0f73c4d65957ULL,
        0xfb5b556fe71836b6ULL, 0xdd96d194f95a27a7ULL, 0x52435d335076208bULL, 0x6c90557199d34519ULL,
        0x4d3ab46dbe2197c3ULL, 0x9a8729fa079275d0ULL, 0xc2dc16d1b24464a5ULL, 0x179b5cbd025e9680ULL,
        0xd63104898a0876d4ULL, 0x93fda5fca408b08bULL, 0xca9f3573515fd1f2ULL, 0x560e408cd111ec8fULL,
        0x61c9d2400500f779ULL, 0xe177cdab80086192ULL, 0x709d260cc25d2041ULL, 0x42104be121d37617ULL,
    },
    {
        0xa5b68f7e67f849bcULL, 0xae52841fe596e2cdULL, 0xb192d9ed10330620ULL, 0x9bb8c3dd644a129eULL,
        0xe654132be89fcdccULL, 0x7d2373ac1737e759ULL, 0x5eee9e1d5865f8f9ULL, 0xd88d87bdccd63cbbULL,
        0x73c4d2275d7ba4e0ULL, 0x54b954aa0f691544ULL, 0x29421622b61a66aaULL, 0x95c0fbd92d5ede18ULL,
        0x78733e1c32f5bea7ULL, 0x22d4c78f9ae037ffULL, 0x416011bf0668a147ULL, 0xee7daccbf4f46874ULL,
        0xc73ae9e4b3382775ULL, 0xfb7e12adf433339eULL, 0x87db3c252354f38cULL, 0xeed83755ace324edULL,
        0x563ed429818d836aULL, 0x3ed2ac901e0b015cULL, 0xf5dbd88c833026c4ULL, 0xbbbd341f326b81a1ULL,
        0x2c232d26bd82713eULL, 0xdc76d8590866cd8eULL, 0x6dc9849d4ced118aULL, 0xbfc3d12b2b3b60aaULL,
        0x379624f8f2563da3ULL, 0x5987fcadbba69be1ULL, 0x5bd157d188664b11ULL, 0xaa21fff5bb881bf8ULL,
        0xfb98079ffdfa31b3ULL, 0x4729786f50008911ULL, 0xfdd087cb5b059981ULL, 0x352df217555931e4ULL,
        0x88e93bb9c32b307eULL, 0xc743ded63e90d6d6ULL, 0xeebc00741289a4fbULL, 0xae758bc9f6078dc6ULL,
        0xf339c5b19d53ae6eULL, 0xc5bbee14b92de426ULL, 0x597560249b9bb9b8ULL, 0x4f27f201c526f869ULL,
        0x4dd7301cf1af1adeULL, 0x83e06a2935bf3688ULL, 0x2cdbd39454521348ULL, 0x3862fc76afd69ab3ULL,
        0x630b0cf110572f98ULL, 0xe721cb932c8364c5ULL, 0x97eefc53682e0c67ULL, 0x14828a1b3214ec24ULL,
        0xcdc432bd97c4ae76ULL, 0x06bb0acfc7c81836ULL, 0x428991b056070201ULL, 0x262f64d4c7938d8aULL,
        0x45eb0849c6a6d518ULL, 0xcfbf23dda5362c4eULL, 0xdac20d6bee94e52fULL, 0x940853fd58aa6b0cULL,
        0x02c36ad68a51a19dULL, 0xcf713d5f7ba5c34aULL, 0x98a5331b854d7308ULL, 0x3f11e3b7b8614a34ULL,
    },
    {
        0xb7845915360da8cfULL, 0xa6d77dde9628d1d5ULL, 0xcb6d461798e8e603ULL, 0x3b4fdaa07e675b8bULL,
        0xe6c29bd7da76c9b0ULL, 0x0a5aeb0a022af700ULL, 0x579ed3b2449b0903ULL, 0x41e0538befd435c0ULL,
        0x852225b2d1a8a61eULL, 0x4297a1cdfdf2f2a0ULL, 0x26687bedbd772a2cULL, 0xe567cf97bab47a8bULL,
        0xb4efdc8edbc3c657ULL, 0x9ff03981eac63a7dULL, 0x1a701c40ee565ac2ULL, 0x22bc79a6946fd55dULL,
        0xeb3233432144176fULL, 0xf0c1541a400cba54ULL, 0x27973081133983c3ULL, 0xa9258449ec28abb4ULL,
        0xdef581958ce6adb3ULL, 0x9c76e3b74c8f4407ULL, 0xe2d0ac361130b72eULL, 0xfaffa422b67f44adULL,
        0x65a9b11ee24ded7eULL, 0x9848e3defeb8ff5eULL, 0x2ef29713428ceed0ULL, 0x96edd9dbe84b829cULL,
        0xe5d3d4a76a05c01dULL, 0x79ea7f601e76d17aULL, 0x74142bef72f49caaULL, 0x6b4defc76c4c026fULL,
        0xe78ac395c1bee1f5ULL, 0x7c77e993d6a2657aULL, 0x26acc0d56c4a7c7dULL, 0x6080f85432506572ULL,
        0x591b1a1d9155e16aULL, 0x23b2cbb028edd654ULL, 0xe9347cd0117952d5ULL, 0xced5274a477ab367ULL,
        0x87264702fdc8a9e5ULL, 0x4b304f2057b7e39dULL, 0xac7392b38f657fecULL, 0x04f09a146b3aa66fULL,
        0x4cdde7a994284a71ULL, 0x0b849759d08f6600ULL, 0xee381c32c4c54bc9ULL, 0x5dc392e555ec720dULL,
        0xfb86da7b4c7755d2ULL, 0xad454a6f241f62a1ULL, 0xc7120d88e06e59beULL, 0x954d78bf6ea0eedbULL,
        0xe4d86000413e3675ULL, 0x79d0401f69a3e3b4ULL, 0x8d44ec22e90eb8f4ULL, 0x6a4b359116258356ULL,
        0xdf1b366e6393af2eULL, 0xf6ec1db901ff937dULL, 0x7ed01204acf6c14dULL, 0xa7bc7dbb16b056c7ULL,
        0x0bd4f185e9a90852ULL, 0x8ebbb9fcb4a64d4bULL, 0x4f20098a34512994ULL, 0x73e209f74d9a77eeULL,
    },
    {
        0x86ecea47ec44d9b1ULL, 0xa3bf0bb0f335e1e0ULL, 0xcfd71debe86697fdULL, 0x1d47567d853b5d5fULL,
        0xed29a194e44b06ddULL, 0x91a1518c2a9342aeULL, 0x34124722ca27a87aULL, 0x2b69f1114dfb09e1ULL,
        0x3d949233aee7df06ULL, 0xe37e37a5f12c1bedULL, 0x9a3b4501d06638a5ULL, 0x9cbbdf065c010622ULL,
        0xefdadc03f9f42f77ULL, 0x174bcd55984990a1ULL, 0x3ec8a87d509b1249ULL, 0x5b2df758129cab21ULL,
        0x578f0f357abc688aULL, 0x196ec8cee45b5351ULL, 0xc59f26b02e1d8ef7ULL, 0x553c0f3f16d196ebULL,
        0xcbfbd6b06bfa4039ULL, 0x0aa82bd77b00d4efULL, 0x5e799966671366a5ULL, 0x8da92c58bb4f1010ULL,
        0x1e8e8849ad3665d2ULL, 0xa1819ad1460499ecULL, 0x29b9d9aefa8b2bbaULL, 0x0f1b6ab2b0e3cbf2ULL,
        0x52cbbfba0a8db4c2ULL, 0xc87ca07f6cfcc355ULL, 0x7f485e8f1eef3624ULL, 0x240abf16643e235eULL,
        0x8a91f712c1eddb5bULL, 0x66272100bc68e793ULL, 0xfc57cbb8e544d9beULL, 0xb7b7aded1a5ac482ULL,
        0x572f84e701f7f959ULL, 0x24b4d3484ff5f7a4ULL, 0x04139454bbb4d451ULL, 0xb58f3a482385aa18ULL,
        0x5c3e7e0b3fc86145ULL, 0xc1af07ade0c4542dULL, 0x59ca3ba27ebbed8eULL, 0x2e00945fa4a75938ULL,
        0x9e85c3cde6c2380cULL, 0xe0f2b23f5bc80328ULL, 0xd3d3fcf7e953c23fULL, 0x6da31b96f49f8522ULL,
        0xdd2fc0ffe4ba3579ULL, 0x78662e48ff29ed76ULL, 0x621b9fc25d764df2ULL, 0xbba725c0897d7584ULL,
        0x30b0751d5e224247ULL, 0x7bb6ae79339a5da1ULL, 0x011bb5355b942759ULL, 0x62d4d475296b224bULL,
        0x830f43319af9ebf6ULL, 0xc5c891021b8fe518ULL, 0x15840975bd641041ULL, 0xa66960a3c379b49fULL,
        0x7f8f108c48a22b40ULL, 0xb8db7b797f355104ULL, 0xb6843933765e074aULL, 0x9e94b88a5a739f57ULL,
    },
    {
        0x22b41e17851c0359ULL, 0x925c92b2fc665182ULL, 0xad389ebb8894f042ULL, 0xd2b90edd7f7f502dULL,
        0xd550f0339276b788ULL, 0xe61e0a0916eeb11cULL, 0xa061139fdaadf908ULL, 0x7c440bcfd270de38ULL,
        0xb04e5fb19b09590aULL, 0x25c22e7ad0dc0977ULL, 0x2eed2330e3fa3ca5ULL, 0x7ee6a3abb8b7b783ULL,
        0x69578f9a429cbb5fULL, 0x174de3e6e24e191aULL, 0xba99f35791270ce4ULL, 0xfbce36b115a77ce4ULL,
        0x54f344be597e2545ULL, 0xcaa217d7b0a1f75cULL, 0x9577864cf93afb8aULL, 0xfbbc5dc1dcaabc4eULL,
        0x18e8024d034a2714ULL, 0x4e786d496cbf62a2ULL, 0x5a31f2ad82f97199ULL, 0x8d158b42229b2ae7ULL,
        0xb7541873d06e61bbULL, 0x430317ff3076382dULL, 0xd344be53fe890991ULL, 0x379a4e50c4a475e6ULL,
        0x15401190a8ca0bc9ULL, 0xfd93beea70f80237ULL, 0x9223e6c8e5d4cf3fULL, 0x31ba1bda151a98faULL,
        0xbdc76639cd53c3c8ULL, 0x545621cdeba4c4f9ULL, 0x7d6b0b18bdcc0b58ULL, 0x21ae008379fe154aULL,
        0xc88e8ba14b3941cbULL, 0xe906924ad2fb35dfULL, 0x7bfac4fb67db0e99ULL, 0xdda3a2bac887b9e8ULL,
        0x6ca491b4cc979d32ULL, 0x317fa6bd0d58e7b7ULL, 0x9ea30f39bdf3b987ULL, 0x4a0726baa2817e43ULL,
        0x4f41f8ed34452e22ULL, 0x60e45bd0f15a33e9ULL, 0xfe62d9e2ba3a2556ULL, 0x92735b14ee8bb0ffULL,
        0x733f05b2647f441fULL, 0xa39a5c6538ec2771ULL, 0x632fb2c49f3bfc9cULL, 0xcb62a970d6aabd85ULL,
        0x20ea2e5d07538c9fULL, 0x67bf184687d72a63ULL, 0x408fb82f21888766ULL, 0xdb6e301a1f27d5c0ULL,
        0xc6fcea72bef9dea7ULL, 0xa6b3e29ae2a8760eULL, 0x2e285b318ed8a158ULL, 0x30f1462440952be1ULL,
        0xd5ab1bce72732f42ULL, 0x30e1ecfde840589cULL, 0xcba73693120eff94ULL, 0xb4f797377ecba065ULL,
    },
    {
        0xa2f5a038b164551eULL, 0x37eac0d07831fda7ULL, 0xe8505799e9b69481ULL, 0xf8d9e8c2fa6cbf48ULL,
        0x6c734f38e6229829ULL, 0x69482e08c05a859cULL, 0x5128186ed1614996ULL, 0x092b62f697f66b6aULL,
        0x603dae3d094f2e12ULL, 0xabe5091b23e817ceULL, 0x08a8614745b3a04eULL, 0x9704e7334c5750b1ULL,
        0x1b20760ac75060bcULL, 0x71288ca1ecfc64c5ULL, 0xc985c89beb2223c2ULL, 0xbf799481f10d171fULL,
        0x1d19378a3f1c0495ULL, 0x84667102ee6cbcb4ULL, 0x696af07a845a66deULL, 0xf148f73c857ab66fULL,
        0x61c501ad45f49144ULL, 0x5cab10df4561992eULL, 0xa6e051590d4fc126ULL, 0x12aeebad9f6dbb57ULL,
        0xa9d58cb473bc39dcULL, 0x76efedb4fa5922d2ULL, 0x1dafa41822f75a8dULL, 0xf1c3134404366b1bULL,
        0xf99bd3a7130acca1ULL, 0x52ff4bb0d83a40abULL, 0x8d067cec3f8796c6ULL, 0x5e020b061d6da144ULL,
        0x5a7d89269127c3e9ULL, 0xaeba469664170ed9ULL, 0xa62db92680099da1ULL, 0x43d4c2ba750d3dfbULL,
        0x3c2e523f5043a71eULL, 0x8e350b99aabc3d1fULL, 0x3e377ab35b9dcff4ULL, 0xda46dad4f11cce94ULL,
        0x2bffdce1c3bd5e27ULL, 0x02d90f5cae044056ULL, 0x2a2ea0fd395d678eULL, 0xb11028ebe09e654bULL,
        0x3cab91e2654f7a6dULL, 0x5cbd2d1be602fdf0ULL, 0x49f62488019ded2dULL, 0x00c06922984c885dULL,
        0x33570beb1bcc30e0ULL, 0xa504fd81c8227760ULL, 0xd9bb0a84380f21f0ULL, 0x4ef188788a5a13c4ULL,
        0x74bdd98787230531ULL, 0xa7ab7b5e1701630cULL, 0xfb70a275bbbb641bULL, 0x2a404dd4e746f474ULL,
        0x090a0d228066137aULL, 0xa8db73903cfb008cULL, 0x8dddfd7b400fbefbULL, 0x1a953495c4ba79abULL,
        0xc38606bd1b592f9eULL, 0x9168e88750b618f2ULL, 0x6c9aec9515920009ULL, 0x15d210b9c6f612a6ULL,
    },
    {
        0x45713738f10a27b9ULL, 0xfc3e3bd16485b095ULL, 0x5276fb6063809477ULL, 0xd0be22ea1655618cULL,
        0x8899d710b7569e38ULL, 0x674e2abb4b8dae57ULL, 0xf6a3330ec8ba0f61ULL, 0xe1c50842c56bfb29ULL,
        0xe352a889dc278aaeULL, 0x6de25cdfe6d535d5ULL, 0xd3682a23300a20a9ULL, 0xcb4e1bd2439fb397ULL,
        0x1e2f07b1ec959471ULL, 0x0bc75bd017981c07ULL, 0x08e6d98932645744ULL, 0xd8bb2d56c0246a5fULL,
        0xdee4d7a3eb0870e3ULL, 0x052f4c49c609b1d6ULL, 0xb12d5d5ec8ff7f71ULL, 0x8a53970b283c49a7ULL,
        0xe165709198cc8c46ULL, 0xca4cca58933ce874ULL, 0x282cb48184e87d28ULL, 0xeb968ff318ad12bdULL,
        0x55b79acbddd4c23eULL, 0xcfb281909ab39541ULL, 0x60fc6a34deb2b1bbULL, 0x075d9fc08564f64eULL,
        0xd7dbe68aba8c7cc2ULL, 0x2ec8e8172f23c747ULL, 0xeef0d8b11d997135ULL, 0x248ab1d2f105a98fULL,
        0x0c77b9cabc2a8165ULL, 0x16fa890e1fca1b58ULL, 0x2688ec86074f9645ULL, 0x94851f09c0aed531ULL,
        0x6189c79c6b929f18ULL, 0xa6486339c8ecd2a6ULL, 0xd80a244aa02afffdULL, 0xc3ddcd28dde72712ULL,
        0xdb6e7f4f914c2055ULL, 0x9306e06edea14b11ULL, 0xccd070aa591a8232ULL, 0x735522221312eda1ULL,
        0x296c783215cbd2eaULL, 0xf8b58218b8df87e5ULL, 0xfca5e5d20dc268b3ULL, 0x6b02373cf72edee3ULL,
        0xb10ae4392b1d1d94ULL, 0x2d5fbf29284e755fULL, 0x87c3419bb5a7ca4eULL, 0x06f8915cf532c419ULL,
        0x3e932d536e4ffc43ULL, 0x36de665f533664c3ULL, 0xe06fafd7ce63c1a1ULL, 0xf1333037075fb0f8ULL,
        0xe5c64bf88affb364ULL, 0xe3e6b7f245c3af86ULL, 0xc036481ee19cfde7ULL, 0x624844e5ec369100ULL,
        0x45e60fc61fa9b7c6ULL, 0x788c6eea0ce5c2c4ULL, 0x030f6471d659114eULL, 0x46262a6c7e0b9b5fULL,
    },
    {
        0xae3a731a8f848b18ULL, 0x370003c3e8ec46b8ULL, 0xd649300083b16ff8ULL, 0x80f13cd0ee548f05ULL,
        0xe59c6845a13349bbULL, 0x38e12443af8aad4eULL, 0xd2f2e1bbf0d30c96ULL, 0x4bb5e554c31c7fa6ULL,
        0x3bcc39309c48ee29ULL, 0xef432606a6e2da10ULL, 0x96104dd313821e67ULL, 0x938ab9572a47f714ULL,
        0xd6aa96f06d69b160ULL, 0x0c9020b480acc88aULL, 0x3ce32df45a8e9c11ULL, 0x6b36906c6d72bcc9ULL,
        0x6e042cf3404218c4ULL, 0x57f455525242c090ULL, 0x790c2760e58e1ca7ULL, 0x27dea3510fa76047ULL,
        0x9e474702dad42cd5ULL, 0xe7a39ac9bd87e947ULL, 0x74b85b569bb0f65eULL, 0x61856ecfb7c324d9ULL,
        0x41f7f2d64865394bULL, 0x3e7bb6f7819bfd0fULL, 0x171657bb1de53ad3ULL, 0x00f69ab0ad808a33ULL,
        0xbe2cc89d3e9b9302ULL, 0xb849ea535a90ff16ULL, 0x4269110bd638cb03ULL, 0x1722988dce0c1f11ULL,
        0x0679c0d5113e0d53ULL, 0x7813566879706073ULL, 0x0c7f037487456646ULL, 0x9512378988773466ULL,
        0x646f580700f515adULL, 0x899ca447aee52e5bULL, 0x810c5bec2cb1a8a6ULL, 0xcd0f5fca57cff618ULL,
        0x7b92b23a5fab7a7eULL, 0x759b701dd71f5371ULL, 0x05e2f8694cf35687ULL, 0xf36295ba0b62f046ULL,
        0xf6994285b56c8689ULL, 0x3c45c78599d3b258ULL, 0x7026be0707b8a215ULL, 0x1b3343da8edd2667ULL,
        0xfc7a572939d04ea1ULL, 0x4d1f78d373d81111ULL, 0xd7f6dcbfa3cef606ULL, 0xac170771cfd2f777ULL,
        0x00ecc372c67520a8ULL, 0x5b7ddefcd85a3c1dULL, 0xbfab6fc1096cec89ULL, 0xe92e900abe843643ULL,
        0x933dbf59dc953571ULL, 0xabb852be164ff42fULL, 0x915a5745e097f63bULL, 0xcc8910e5af266228ULL,
        0xe6c4f020437624f4ULL, 0xdc01f676af6a679dULL, 0x41bdaf4a428bb904ULL, 0xc81e49ca4a0e5056ULL,
    },
    {
        0x3d1f6c2e72b54e5bULL, 0x51e515ea5a06e944ULL, 0xb0e4db5d46822e38ULL, 0xe9f9a8f9e07b635bULL,
        0x0b86cb6d88a52468ULL, 0x61ee0841eb284f03ULL, 0x64012dc135cd669cULL, 0x1832d00003233403ULL,
        0xaea749a75b9d956aULL, 0x698fad1a5433569dULL, 0x4edfc074411ed624ULL, 0x7e749be84a7aa982ULL,
        0x6503d332ff3540e1ULL, 0x45e3371b66ab4b46ULL, 0x86831ce63d614f4bULL, 0xc67e01fcdeebff3aULL,
        0x2a9d848b403d28e6ULL, 0x56544d1dc64151e8ULL, 0xc58c43e925961978ULL, 0x5898be1857b8efdfULL,
        0x2c7ddcb233f08612ULL, 0xea204d49462775acULL, 0x0419384121fccf16ULL, 0x1c4097279176e354ULL,
        0x3d9ade56d2e283f8ULL, 0x884f12024a9ee794ULL, 0x9921129030af85ecULL, 0x87d561874c78fce7ULL,
        0xf856f2a4a65cffc7ULL, 0x308be3831aa537e1ULL, 0x15e2df728b783de2ULL, 0x0a2d56223bc306d1ULL,
        0x14f182acfdc0c6dfULL, 0x86873ac8b32ea367ULL, 0x5e490b67f859bd4fULL, 0xf6db8e4f4698ea73ULL,
        0xf1af646bc6a72c2eULL, 0x0d73a3c8b413322cULL, 0x407b29f7b5ca47f3ULL, 0x7968c1c854cb1c57ULL,
        0xa6c1419998fc1542ULL, 0x9a083cad00b160f6ULL, 0x5d340a9c0a07e557ULL, 0x77a9c9825c625eaeULL,
        0xfc010003fc675d17ULL, 0x2847411f0f02b022ULL, 0xa9692b5d56714c16ULL, 0xb845e14c5ebcb8b1ULL,
        0x7ed84ac792f0f1dbULL, 0xb9d31153a5e617cfULL, 0x0db916b6ba02db57ULL, 0x8f0c7b32a164056aULL,
        0x933ed6d9293ebcdfULL, 0x24f1ca9431dd8f18ULL, 0x7333aead0ca56706ULL, 0x79f5d8878cf26b02ULL,
        0xe68eeddc48556d70ULL, 0xd4c2990fc2266d0bULL, 0xf14370b52c0d31a2ULL, 0xfe4863a52f165205ULL,
        0x3811a99e831bf7dfULL, 0xa5107d3753a529e8ULL, 0x759d2c2f899c3719ULL, 0xef1f44b3bd62f551ULL,
    },
    {
        0x8e34650989e241beULL, 0x88000d3e12a4aaf4ULL, 0xa4ab39b35c5ebb7bULL, 0xcd8397d5be51839dULL,
        0xdd20284aba73ef98ULL, 0xf184057a2b9dbe3cULL, 0xf6d9cb2ff1327870ULL, 0x76f5431f18cafe3eULL,
        0xb0b6b964f5c98911ULL, 0xce4252114ac9aaa9ULL, 0x079991ee4125cfdfULL, 0x9e9c8138f1a07c4bULL,
        0x340cb7d3b40635eaULL, 0xdbc9ad1dd6df729fULL, 0x73dde60d277ca521ULL, 0xac08c497b54a5006ULL,
        0xd55776d0ef682f11ULL, 0x63475c179c7ba9e7ULL, 0x854f422d86a71f94ULL, 0xa7a9713122e93115ULL,
        0xf33c5e3e6856e991ULL, 0xbe529e71be42ebb1ULL, 0xad8dc2987a109ee8ULL, 0xf2e4d03bc3338418ULL,
        0xad8a3d67151c3568ULL, 0x3df1cf1fe76d2dbaULL, 0x4f98102f77f1c607ULL, 0xa4fd32993e41390eULL,
        0x73baecbc4fa5221eULL, 0xc0533a42ab1ad3e9ULL, 0xfffc3673b2c12b7eULL, 0x3a4c0934990bdd32ULL,
        0xc058bef7b8eaf9dcULL, 0x41fec657796d7d05ULL, 0x7d55971f7b5b9c1bULL, 0x9067f0863d7849a8ULL,
        0x1c740ac802dcdd9bULL, 0x786e03a68f3cf9c7ULL, 0x75bc1361117f53c2ULL, 0x05536f9ab8ce1c99ULL,
        0x129fa83c30993f3eULL, 0x054d70d777db20daULL, 0x670d9ae5c7e7d39dULL, 0x6f0ac9c1afb41db0ULL,
        0x9342584732f0d9bfULL, 0x8c0dcc3c4a4e6c49ULL, 0x64f01a20639019d8ULL, 0xdb5827333ec2280dULL,
        0x3b74405f17a6bf78ULL, 0xcb1a346c7820a2aeULL, 0x538b77c681928409ULL, 0x61350361da93ad0fULL,
        0xd219d0067e9aee48ULL, 0x746c0ba523d7f6f7ULL, 0x3665af86e78f6f40ULL, 0xaf6fd059c3511d26ULL,
        0x43471a1e65a58a01ULL, 0xc71e7e4bfd80b300ULL, 0x16a8f609395f6573ULL, 0x822da494d507a8a7ULL,
        0x596758eaa91725b3ULL, 0x47e88032115d06ffULL, 0xf8c13ede90016f89ULL, 0x1b09436d48ec99c0ULL,
    },
    {
        0xe73776cec618887bULL, 0x0cbdd5ab437016c9ULL, 0xe9888c0e583a543eULL, 0x7301b149a5ddf89bULL,
        0x7bbc17126149b109ULL, 0x34fa70ba7e09ef18ULL, 0x1a8c8f64ecd46ac5ULL, 0xf3ea84655a8e36f8ULL,
        0xbd9968e62996aaacULL, 0x5b8c69e2de57101aULL, 0xd05a39c5e86bbcd0ULL, 0x68c2dfa13a41a3d7ULL,
        0xf0e467d4bbb97a6dULL, 0x9f67cc66723bd195ULL, 0x9cf642013c66e59eULL, 0x8b79104fa1ff79b8ULL,
        0xd63bb8da87b8596eULL, 0xe73e3f2f022e50edULL, 0xc7d858ff8e5aa0a0ULL, 0x86e9b78fdf9d903dULL,
        0xf01b8a8e65b428e9ULL, 0x5d6e322251df8679ULL, 0x2da196c171760be0ULL, 0x4047645b0f07f29bULL,
        0xfe0e103c5cdd43bbULL, 0x5876860879e7e967ULL, 0x63cc81610d4bf62cULL, 0x7e373bdcb45c5840ULL,
        0x409f297c37d5ac2fULL, 0x23ca2fa9a8e3ce5bULL, 0x3cd13cbb4ab153b0ULL, 0xa9d7aeab8748fce7ULL,
        0x3a1c8c66f85a2f24ULL, 0x51bc05028a8f99e9ULL, 0x9b5dbebf39026e8cULL, 0x37ce51248c9e5ed0ULL,
        0xdf40714f65875467ULL, 0xf5db413b72b863a3ULL, 0xf91d352aec68744eULL, 0xc284b4c81e8cb0deULL,
        0x2e11f5d3bf8e69ddULL, 0xdb27b412ff0c54c7ULL, 0x675b78a76053e98aULL, 0x9418be2cb2451d3eULL,
        0xe8154e6d3a4ead75ULL, 0x70bd96fd3c1c59d1ULL, 0x0daa380d1b79f00dULL, 0x0bc41a6580bf4c42ULL,
        0xfcb6fffceafd5428ULL, 0x3b6554640cbb1d46ULL, 0x00c127550620fd06ULL, 0x3ad12b88a68ea500ULL,
        0xf5f36c2488170e06ULL, 0xfe74c47459fb9523ULL, 0x2be49404eee0426fULL, 0xe356ff91446842b4ULL,
        0x037cbe7841b94ddeULL, 0xd4181fc1ab7f9fe0ULL, 0x8dc57c85eeb15e73ULL, 0x599ffcb9a46d7db1ULL,
        0xc88d11b272a0ad7eULL, 0x2d30bee7380f1ac1ULL, 0xfc3ecfe0c6295c03ULL, 0x91645346eb54d925ULL,
    },
};

static int larger(int a, int b) { return a > b ? a : b; }
static int smaller(int a, int b) { return a < b ? a : b; }

// Game phase 0..256 from the total weight of the pieces (full set = 24).
static constexpr int phaseOfWeight(int weight)
{
    // The phase runs against the weight: 0 with the full set, 256 with no pieces left. Weights
    // above 24, which promotions can produce, are held at phase 0 instead of turning negative.
    // Adding 12, half the divisor, rounds to nearest: weight 23 gives (256 + 12) / 24 = 11, weight
    // 12 gives (3072 + 12) / 24 = 128, and weight 0 gives (6144 + 12) / 24 = 256.
    return ((weight < 24 ? 24 - weight : 0) * 256 + 12) / 24;
}

// The constant tables of the header agree with the rules they spell out.
static constexpr bool areConstantTablesConsistent()
{
    // Each entry of phaseByWeight for the weights 0 to 88 must equal the formula, so that a phase
    // looked up there and one computed by derivePositionData agree for the same material.
    for (int w = 0; w <= 88; w++)
        if (phaseByWeight[w] != phaseOfWeight(w))
            return false;
    // A unit is a single bit at the piece's shift, so adding it to the signature raises that
    // piece's count by one. A shift of 32 or more marks a code that has no field and must have
    // unit 0. The condition comes before the shift because shifting a 32-bit value by 32 or more
    // is undefined and would not be accepted in a constant expression.
    for (int c = 0; c < 16; c++)
        if (signatureUnit[c] != (signatureShift[c] < 32 ? 1u << signatureShift[c] : 0))
            return false;
    return true;
}
// Stops the build when one of the tables is edited without its counterpart, at no cost at run
// time.
static_assert(areConstantTablesConsistent());

// Writes the code for every combination of counts within the loop bounds. The index gives each
// count four bits (q, then r, n and p), and the code keeps only whether q is present and r, n and
// p up to three. Codes are therefore equal for material that differs only above those limits: with
// r, n and p unchanged, q = 1 and q = 2 share one code.
void buildMaterialCodeTable()
{
    // Indices outside the loops below, such as one with 12 in the lowest four bits, keep the code
    // 0, which is also the code of four zero counts.
    for (int i = 0; i < MATERIAL_CODE_TABLE_SIZE; i++)
        materialCodeTable[i] = 0;
    // The bounds 9, 10, 10 and 8 all fit in four bits, so no two combinations share an index; the
    // largest is 9 + 160 + 2560 + 32768 = 35497, and the table must be longer than that. For q =
    // 1, r = 2, n = 1, p = 8 the index is 1 + 32 + 256 + 32768 = 33057 and the code is 1 + 4 + 32
    // + 384 = 421. The bits worth 8 and 16 are not set in any code, and the largest code is 487.
    for (int q = 0; q <= 9; q++)
        for (int r = 0; r <= 10; r++)
            for (int n = 0; n <= 10; n++)
                for (int p = 0; p <= 8; p++)
                    materialCodeTable[q + 16 * r + 256 * n + 4096 * p] =
                        smaller(q, 1) + 2 * smaller(r, 3) + 32 * smaller(n, 3) +
                        128 * smaller(p, 3);
}

// Square-bonus vectors by file or rank index 0..7.
static const int centralVector[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
// Used for the file and for the rank, in both phases, and multiplied by 5. Its steps are steeper
// than those of centralVector, so a knight on the rim loses more than a bishop does: the edge
// entry alone costs 20.
static const int knightVector[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
// Added in the opening only, on top of knightVector for the same rank. It tilts the otherwise
// symmetrical bonus forward: rank indices 2 and 5 both have 0 in knightVector, but the totals
// become 0 and 3, which is 0 and 15 points.
static const int knightRankVector[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
// Multiplied by 3 in the opening, so a rook on an edge file has -6 and one on a central file +3.
// The rank has no influence.
static const int rookFileVector[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
// Added unscaled with queenRankVector in the opening, which keeps the square bonus small: a corner
// costs 3, and the inner squares cost nothing.
static const int queenFileVector[8] = {-2, -1, 0, 0, 0, 0, -1, -2};
static const int queenRankVector[8] = {-1, 0, 0, 0, 0, 0, 0, -1};
// Peaks one file in from each edge, where a king stands after castling short, and gives nothing on
// the two central files. It is summed with kingRankVector and multiplied by 8 for the opening.
static const int kingFileVector[8] = {3, 4, 2, 0, 0, 2, 4, 3};
// Falls with every step away from the own back rank. Together with the file entry, E1 gives 8 * (0
// + 1) = 8, G1 gives 8 * (4 + 1) = 40 and E4 gives 8 * (0 - 3) = -24, so castling short gains 32
// for the king's square alone.
static const int kingRankVector[8] = {1, 0, -2, -3, -4, -5, -6, -7};

// Equal file and rank index is the diagonal from A1 to H8; a sum of 7 is the one from H1 to A8. B2
// passes the first test with 1 and 1, G2 the second with 6 + 1.
static bool isOnLongDiagonal(int s) { return fileOf(s) == rankOf(s) || fileOf(s) + rankOf(s) == 7; }

// Computes the six white rows square by square from the piece values and the bonus vectors, then
// copies them to the black rows. The copy has to come last, since it reads the finished white
// rows. It relies on each black code being the white code plus one, and on s ^ 56 flipping only
// the rank, so that rank index 3 becomes 4 on the same file. The values are read during the call
// and the pointer is not kept.
void buildPieceSquareTable(const PieceValues* values)
{
    // Clears the rows that no piece block below writes, so a second call with other values leaves
    // nothing behind.
    for (int c = 0; c < 16; c++)
        for (int s = 0; s < 64; s++)
            pieceSquareTable[c][s] = 0;

    // All 64 squares are filled for every piece, including the first and last rank for pawns, so a
    // lookup needs no special case by piece.
    for (int s = 0; s < 64; s++) {
        const int f = fileOf(s);
        // Rank index from White's side, 0 being White's back rank. Every bonus below is written
        // from that view and reaches Black only through the mirrored copy.
        const int r = rankOf(s);
        // Ranges from -6 in a corner to 2 on the four central squares. Bishop, queen and king
        // scale it with factors of their own.
        const int central = centralVector[f] + centralVector[r];
        // Scratch values reused by the piece blocks. Each block must assign both before it adjusts
        // them, or the numbers of the previous piece leak into the next row.
        int opening, endgame;

        // 1. Pawn: central files, a push into the centre.
        opening = values->pawnOpening + 5 * centralVector[f];
        // Flat over the whole board: in this table an advanced pawn is worth no more in the
        // endgame than one at home.
        endgame = values->pawnEndgame;
        // The two lists of squares do not overlap, so a pawn gets one of the bonuses at most. With
        // the file bonus of 5 a white pawn has +5 on D2, +15 on D3, +25 on D4 and +15 on D5 over
        // its plain opening value.
        if (s == D3 || s == E3 || s == D5 || s == E5)
            opening += 10;
        if (s == D4 || s == E4)
            opening += 20;
        pieceSquareTable[WHITE_PAWN][s] = packScore(opening, endgame);

        // 2. Knight: the centre and forward ranks; the far corners are traps.
        opening =
            values->knightOpening + 5 * (knightVector[f] + knightVector[r] + knightRankVector[r]);
        // Without the forward term the endgame bonus is the same on a rank and its mirror image.
        // On D4 the opening adds 5 * (1 + 1 + 1) = 15 and the endgame 5 * (1 + 1) = 10.
        endgame = values->knightEndgame + 5 * (knightVector[f] + knightVector[r]);
        // Only the opening half is lowered. The vectors already give -35 on A8, so the total there
        // is 135 below the plain knight value. The mirrored copy places the same penalty for black
        // knights on A1 and H1.
        if (s == A8 || s == H8)
            opening -= 100;
        pieceSquareTable[WHITE_KNIGHT][s] = packScore(opening, endgame);

        // 3. Bishop: the centre, off the back rank, the long diagonals.
        opening = values->bishopOpening + 2 * central;
        // Centralisation weighs more here than in the opening: D4 has +6 against +4, and a corner
        // -18 against -12, before the two opening terms below.
        endgame = values->bishopEndgame + 3 * central;
        // Makes development pay. On C1 the sum is 2 * -3 - 10 = -16, while on G2 it is 2 * -2 + 4
        // = 0 with the diagonal bonus, so a bishop brought to the long diagonal gains clearly.
        if (r == 0)
            opening -= 10;
        if (isOnLongDiagonal(s))
            opening += 4;
        pieceSquareTable[WHITE_BISHOP][s] = packScore(opening, endgame);

        // 4. Rook: central files in the opening.
        pieceSquareTable[WHITE_ROOK][s] =
            packScore(values->rookOpening + 3 * rookFileVector[f], values->rookEndgame);

        // 5. Queen: off the edges, off the back rank early.
        opening = values->queenOpening + queenFileVector[f] + queenRankVector[r];
        // The endgame uses the full central bonus, from -24 in a corner to +8 on D4, where the
        // opening stays nearly flat.
        endgame = values->queenEndgame + 4 * central;
        // Comes on top of the -1 that queenRankVector already has for this rank: D1 totals -6 in
        // the opening and D2 totals 0. Only the own back rank is charged the extra 5, as the far
        // one is rank index 7.
        if (r == 0)
            opening -= 5;
        pieceSquareTable[WHITE_QUEEN][s] = packScore(opening, endgame);

        // 6. King: sheltered on the wings early, central late.
        pieceSquareTable[WHITE_KING][s] =
            packScore(8 * (kingFileVector[f] + kingRankVector[r]), 12 * central);
    }

    // 7. Black rows: the white value of the mirrored square.
    for (int c = WHITE_KING; c <= WHITE_QUEEN; c += 2)
        for (int s = 0; s < 64; s++)
            pieceSquareTable[c + 1][s] = pieceSquareTable[c][s ^ 56];
}

// Must run before any position is derived, and again when the piece values change, because
// balances already summed hold the old table entries. The values are only read. Opening and
// endgame values both reach the piece-square table, but the exchange values take one number per
// piece.
void initialisePosition(const PieceValues* values)
{
    // Exchange values: the larger half of each piece's value; pawns 112
    // whatever their values say.
    const int rook = larger(values->rookOpening, values->rookEndgame);
    // Taking the larger of the two halves gives the exchange code one value that does not depend
    // on the phase. With 300 for the opening and 320 for the endgame, for example, a knight would
    // count as 320.
    const int knight = larger(values->knightOpening, values->knightEndgame);
    const int bishop = larger(values->bishopOpening, values->bishopEndgame);
    const int queen = larger(values->queenOpening, values->queenEndgame);
    // Indexed by piece code, the white and the black code of each piece side by side; the first
    // four codes are not pieces and stay 0. The king's 30000 is meant to lie above every other
    // value, so a king that captures a lesser piece does not pass getNextMove's plain comparison
    // and is judged by getExchangeValue. The king has no material value in the piece-square table,
    // only square bonuses.
    const int exchangeValues[16] = {0,      0,      0,      0,      30000, 30000, rook,  rook,
                                    knight, knight, bishop, bishop, 112,   112,   queen, queen};
    for (int c = 0; c < 16; c++)
        pieceValue[c] = exchangeValues[c];

    // Material plus square bonus for the incremental balance.
    buildPieceSquareTable(values);

    // Needs nothing from the piece values; it is built here so that one call prepares every table.
    buildMaterialCodeTable();

    // The FEN letter tables, here on the main thread so that no two search
    // threads can race to build them lazily.
    initialiseFenTables();
}

// Sets the board and the state that cannot be computed from it: side to move, castling rights,
// en-passant square and the two move counters. Sets, king squares, counts, balance and keys keep
// whatever they held before, so derivePositionData has to follow before they are read, even for an
// empty board.
void clearPosition(Position* p)
{
    for (int s = 0; s < 64; s++)
        p->board[s] = NO_PIECE;
    p->activeColor = WHITE;
    p->castlingRights = 0;
    // -1 stands for no en-passant square. Square 0 is a real square, which is why
    // derivePositionData tests for values of 0 and above and not for non-zero.
    p->enPassantSquare = -1;
    p->halfMoveClock = 0;
    p->moveNumber = 1;
}

// True when the en-passant square fits the side to move: the pawn that
// passed it stands just beyond it, and both the square itself and the
// square the pawn came from are empty.
static bool isEnPassantSquarePlausible(const Position* p)
{
    // Whether a pawn stands ready to make the capture is not looked at. A square that passes is
    // kept and enters the hash, so two positions that differ only in it have different keys even
    // when no en-passant capture is possible.
    const int ep = p->enPassantSquare;
    // Turns away the -1 for none and anything else off the board before it is used as an index.
    if (ep < 0 || ep > 63)
        return false;
    // The rank test comes first and also protects the reads after it: on rank index 5 the squares
    // 8 below and 8 above are both on the board. With E6 as the square, a black pawn must stand on
    // E5, and E6 and E7 must be empty.
    if (p->activeColor == WHITE)
        return rankOf(ep) == 5 && p->board[ep - 8] == BLACK_PAWN && p->board[ep] == NO_PIECE &&
               p->board[ep + 8] == NO_PIECE;
    // The mirror case with Black to move: for E3 a white pawn must stand on E4, and E3 and E2 must
    // be empty.
    return rankOf(ep) == 2 && p->board[ep + 8] == WHITE_PAWN && p->board[ep] == NO_PIECE &&
           p->board[ep - 8] == NO_PIECE;
}

// Takes board, side to move, castling rights and en-passant square as given and recomputes the
// rest from them; the half-move clock and the move number are not touched. It also corrects two of
// its inputs, the rights and the en-passant square, and does so before the keys are made, so that
// the hash describes the position as stored. Running it twice gives the same result, since every
// sum restarts from zero.
void derivePositionData(Position* p)
{
    // 1. Start the derived sets and sums from zero.
    p->occupied = 0;
    p->piecesOfColor[WHITE] = p->piecesOfColor[BLACK] = 0;
    // The loop over the squares only adds to these sets and sums. Anything left from an earlier
    // position would stay in the sets and be counted twice in the balance, the signature and the
    // weight.
    for (int c = 0; c < 16; c++)
        p->piecesOfCode[c] = 0;
    p->balance = 0;
    p->materialSignature = 0;
    p->materialWeight = 0;

    // 2. Drop castling rights whose king or rook is not at home.
    uint8_t rights = p->castlingRights & 15;
    // A king away from home costs both rights of its colour, a missing rook only the one on its
    // own side. With all four rights set, both kings at home and no white rook on H1, only White's
    // kingside right goes.
    const bool whiteKingHome = p->board[E1] == WHITE_KING;
    const bool blackKingHome = p->board[E8] == BLACK_KING;
    if (!whiteKingHome || p->board[H1] != WHITE_ROOK)
        rights &= ~CASTLE_WHITE_KINGSIDE;
    if (!whiteKingHome || p->board[A1] != WHITE_ROOK)
        rights &= ~CASTLE_WHITE_QUEENSIDE;
    if (!blackKingHome || p->board[H8] != BLACK_ROOK)
        rights &= ~CASTLE_BLACK_KINGSIDE;
    if (!blackKingHome || p->board[A8] != BLACK_ROOK)
        rights &= ~CASTLE_BLACK_QUEENSIDE;
    // Masked to four bits above and only ever reduced since, so the value is between 0 and 15.
    // Step 6 uses it directly as an index into the castling keys, which lie below the en-passant
    // keys in the same row.
    p->castlingRights = rights;

    // 3. Drop an en-passant square that no double step can have left.
    if (!isEnPassantSquarePlausible(p))
        p->enPassantSquare = -1;

    // 4. Sets, king squares, balance, signature and weight square by square.
    uint64_t hash = 0;
    // Collects pawns alone: no side to move, rights or en-passant square. Positions with the same
    // pawns therefore share this key whatever else differs, and without pawns it is 0.
    uint64_t pawnKey = 0;
    for (int s = 0; s < 64; s++) {
        const int c = p->board[s];
        // Empty squares add nothing, so row 0 of the key table stays reserved for castling and en
        // passant.
        if (c == NO_PIECE)
            continue;
        const int colour = colourOf(c);
        p->occupied |= squareMask[s];
        p->piecesOfColor[colour] |= squareMask[s];
        p->piecesOfCode[c] |= squareMask[s];
        // Written only when a king is met, so the board must hold one king of each colour for both
        // entries to belong to this position.
        if (pieceType(c) == KING)
            p->kingSquare[colour] = s;
        // The table entry holds material and square bonus together, so this one call per piece
        // covers both. The colour goes along because black entries carry the same sign as white
        // ones.
        adjustBalance(pieceSquareTable[c][s], p, colour);
        // Each piece adds one to the count in its own field of the signature, as in two rooks
        // adding their unit twice. Codes with unit 0 leave it unchanged.
        p->materialSignature += signatureUnit[c];
        p->materialWeight += pieceWeight[c];
        // Exclusive or does not depend on the order of the squares, and applying the same key
        // again takes it out. A piece can thus be moved in the key by two such steps, one for the
        // square it leaves and one for the square it reaches, with the same result as a full
        // rebuild.
        hash ^= zobristKeys[c][s];
        if (pieceType(c) == PAWN)
            pawnKey ^= zobristKeys[c][s];
    }

    // 5. Men and pawns of each colour.
    for (int colour = 0; colour < 2; colour++) {
        // Counted from the finished sets, so this has to come after the loop over the squares. The
        // king is included in pieceCount.
        p->pieceCount[colour] = countSquares(p->piecesOfColor[colour]);
        // Adding the colour to the white pawn's code gives the pawn of that colour, as White is 0
        // and Black is 1.
        p->pawnCount[colour] = countSquares(p->piecesOfCode[WHITE_PAWN + colour]);
    }

    // 6. Keys: castling rights always, the en-passant square when set, and
    // the whole key complemented with black to move.
    hash ^= zobristKeys[0][p->castlingRights];
    // Runs after step 3, so only a square that passed the plausibility test gets in. Such squares
    // lie on rank index 2 or 5, hence 16 to 23 or 40 to 47, clear of the castling entries 0 to 15.
    if (p->enPassantSquare >= 0)
        hash ^= zobristKeys[0][p->enPassantSquare];
    // The same board with the other side to move differs in all 64 bits. The complement does not
    // disturb later updates, since ~(hash ^ key) equals ~hash ^ key: piece keys can be applied to
    // the stored value whichever side is to move, and a change of side is one more complement.
    p->hashValue = p->activeColor == WHITE ? hash : ~hash;
    // Stored without the complement, so the pawn key is the same for both sides to move.
    p->pawnKey = pawnKey;

    // 7. Phase from the weight of the pieces the board holds.
    p->phase = phaseOfWeight(p->materialWeight);
}
