CREATE TABLE `bank` (   `bank_id` int(11) NOT NULL AUTO_INCREMENT,   `nazwa` varchar(40) NOT NULL,   `bank` varchar(100) DEFAULT NULL,   `konto` varchar(100) NOT NULL,   PRIMARY KEY (`bank_id`),   UNIQUE KEY `bank_unique` (`nazwa`,`bank_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `dokument` (   `dok_id` int(11) NOT NULL AUTO_INCREMENT,   `user_id` int(11) DEFAULT NULL,   `dok_typ` int(11) NOT NULL,   `numer` varchar(40) NOT NULL,   `num_num` int(11) DEFAULT NULL,   `num_rok_mies` int(11) NOT NULL,   `datasprz` date DEFAULT NULL,   `datawyst` date DEFAULT NULL,   `termin` date DEFAULT NULL,   `kontr_id` int(11) DEFAULT NULL,   `waluta` char(3) DEFAULT NULL,   `jezyk` int(11) DEFAULT NULL,   `dozaplaty` decimal(12,2) DEFAULT NULL,   `pozdozapl` decimal(12,2) DEFAULT NULL,   `waluta_b` char(3) DEFAULT NULL,   `dozaplaty_b` decimal(12,2) DEFAULT NULL,   `pozdozapl_b` decimal(12,2) DEFAULT NULL,   `data_dost_dok` date DEFAULT NULL,   `fileblob` blob DEFAULT NULL,   `guid` varchar(38) NOT NULL,   PRIMARY KEY (`dok_id`),   UNIQUE KEY `dok_guid` (`guid`),   KEY `dok_nabywca` (`kontr_id`,`datawyst`,`dok_id`),   KEY `dok_datawyst_old` (`datawyst`,`numer`,`dok_id`),   KEY `dok_datawyst` (`datawyst`,`dok_typ`,`num_num`,`numer`,`dok_id`),   KEY `dok_numer_old` (`numer`,`datawyst`,`dok_id`),   KEY `dok_termin` (`termin`,`datawyst`,`dok_id`),   KEY `dok_pozdozapl` (`pozdozapl`,`dok_id`),   KEY `dok_numer` (`num_rok_mies`,`num_num`,`numer`,`dok_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `formaplatn` (   `forma_id` int(11) NOT NULL AUTO_INCREMENT,   `bank_id` int(11) DEFAULT NULL,   `termin` int(11) DEFAULT NULL,   `zapl_cal` tinyint(1) DEFAULT NULL,   `tekst` varchar(70) NOT NULL,   PRIMARY KEY (`forma_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `formatplatnl` (   `forma_id` int(11) NOT NULL,   `jezyk` char(2) NOT NULL,   `tekst` varchar(70) NOT NULL,   PRIMARY KEY (`forma_id`,`jezyk`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `grupa` (   `grupa_id` int(11) NOT NULL AUTO_INCREMENT,   `nazwa` varchar(100) NOT NULL,   `uwagi` text DEFAULT NULL,   `data` date NOT NULL,   PRIMARY KEY (`grupa_id`),   KEY `grupa_nazwa` (`nazwa`,`grupa_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `jm` (   `jm_id` int(11) NOT NULL AUTO_INCREMENT,   `tekst` varchar(50) NOT NULL,   PRIMARY KEY (`jm_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `jml` (   `jm_id` int(11) NOT NULL,   `jezyk` char(2) NOT NULL,   `tekst` varchar(50) NOT NULL,   PRIMARY KEY (`jm_id`,`jezyk`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `kontrahent` (   `kontr_id` int(11) NOT NULL AUTO_INCREMENT,   `symbol` varchar(30) NOT NULL,   `nazwa` varchar(200) NOT NULL,   `adres` varchar(200) NOT NULL,   `kod` varchar(10) DEFAULT NULL,   `miejscowosc` varchar(50) DEFAULT NULL,   `kraj` char(2) DEFAULT NULL,   `nip` varchar(20) DEFAULT NULL,   `osoba` varchar(50) DEFAULT NULL,   `telefon` varchar(50) DEFAULT NULL,   `fax` varchar(50) DEFAULT NULL,   `email` varchar(70) DEFAULT NULL,   `konto` varchar(50) DEFAULT NULL,   `stronawww` varchar(70) DEFAULT NULL,   `rabat` decimal(6,4) DEFAULT NULL,   `data` date DEFAULT NULL,   `termin` int(11) DEFAULT NULL,   `uwagi` text DEFAULT NULL,   PRIMARY KEY (`kontr_id`),   KEY `kontr_symbol` (`symbol`,`kontr_id`),   KEY `kontr_nazwa` (`nazwa`,`kontr_id`),   KEY `kontr_adres` (`adres`,`kontr_id`),   KEY `kontr_nip` (`nip`,`kontr_id`),   KEY `kontr_rabat` (`rabat`,`kontr_id`),   KEY `kontr_data` (`data`,`kontr_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `kontr_adr` (   `kontradr_id` int(11) NOT NULL AUTO_INCREMENT,   `kontr_id` int(11) NOT NULL,   `nazwa` varchar(200) NOT NULL,   `adres` varchar(200) NOT NULL,   `kod` varchar(10) DEFAULT NULL,   `miejscowosc` varchar(50) DEFAULT NULL,   `kraj` varchar(2) DEFAULT NULL,   `nip` varchar(20) DEFAULT NULL,   `ukryty` tinyint(1) NOT NULL DEFAULT 0,   `added` timestamp NULL DEFAULT current_timestamp(),   PRIMARY KEY (`kontradr_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `kontr_gr` (   `grup_id` int(11) NOT NULL,   `kontr_id` int(11) NOT NULL,   PRIMARY KEY (`grup_id`,`kontr_id`),   KEY `kontr_gr_kontr` (`kontr_id`,`grup_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `lang` (   `lang_id` int(10) unsigned NOT NULL AUTO_INCREMENT,   `symb` varchar(2) DEFAULT NULL,   `englishname` varchar(50) DEFAULT NULL,   `nativename` varchar(50) DEFAULT NULL,   PRIMARY KEY (`lang_id`),   UNIQUE KEY `lang_symb` (`symb`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `langstr` (   `langstr_id` int(11) unsigned NOT NULL AUTO_INCREMENT,   `lang_id` int(11) unsigned NOT NULL,   `name` varchar(100) NOT NULL,   `value` text NOT NULL,   PRIMARY KEY (`langstr_id`),   UNIQUE KEY `langstr_unique` (`lang_id`,`name`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `numer` (   `num_id` int(11) NOT NULL AUTO_INCREMENT,   `symbol` varchar(40) DEFAULT NULL,   `opis` text DEFAULT NULL,   `dok_typ` int(11) NOT NULL,   `prefix` varchar(30) DEFAULT NULL,   `numer` int(11) NOT NULL,   `size` int(11) NOT NULL,   `sufix` varchar(30) DEFAULT NULL,   `reset_month` tinyint(1) NOT NULL,   `reset_year` tinyint(1) NOT NULL,   `last_month` int(11) DEFAULT NULL,   `last_year` int(11) DEFAULT NULL,   `last_month_num` int(11) DEFAULT NULL,   PRIMARY KEY (`num_id`),   KEY `numer_dok_typ` (`dok_typ`,`num_id`),   KEY `numer_symbol` (`symbol`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `payment` (   `paym_id` int(11) NOT NULL AUTO_INCREMENT,   `paymenttype_id` int(11) NOT NULL,   `user_id` int(11) NOT NULL,   `doc_id` int(11) NOT NULL,   `order_id` int(11) DEFAULT NULL,   `kontr_id` int(11) DEFAULT NULL,   `added` datetime NOT NULL,   `amount` decimal(12,4) NOT NULL,   `currency` char(3) NOT NULL,   `confirmed` datetime DEFAULT NULL,   `confirmed_by` int(11) DEFAULT NULL,   `comments` text DEFAULT NULL,   PRIMARY KEY (`paym_id`),   KEY `payment_paymenttype_id` (`paymenttype_id`),   KEY `payment_user_id` (`user_id`),   KEY `payment_doc_id` (`doc_id`),   KEY `payment_order_id` (`order_id`),   KEY `payment_kontr_id` (`kontr_id`),   KEY `payment_added` (`added`),   KEY `payment_confirmed` (`confirmed`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `paymenttype` (   `paymenttype_id` int(11) NOT NULL AUTO_INCREMENT,   `name` varchar(50) NOT NULL,   `description` text DEFAULT NULL,   `price` decimal(12,2) NOT NULL,   PRIMARY KEY (`paymenttype_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `permission` (   `perm_id` int(11) unsigned NOT NULL,   `title` varchar(80) DEFAULT NULL,   `description` text DEFAULT NULL,   PRIMARY KEY (`perm_id`),   UNIQUE KEY `permission_title` (`title`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `role` (   `role_id` int(11) unsigned NOT NULL AUTO_INCREMENT,   `name` varchar(80) NOT NULL,   `description` text DEFAULT NULL,   PRIMARY KEY (`role_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `role_permission` (   `perm_id` int(11) unsigned NOT NULL,   `role_id` int(11) unsigned NOT NULL,   UNIQUE KEY `role_permission_unique` (`perm_id`,`role_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `settings` (   `sett_id` int(11) unsigned NOT NULL AUTO_INCREMENT,   `name` varchar(100) NOT NULL,   `description` varchar(400) DEFAULT NULL,   `type` int(11) DEFAULT NULL,   `value` blob DEFAULT NULL,   PRIMARY KEY (`sett_id`),   UNIQUE KEY `settings_unique` (`name`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `storage` (   `stor_id` int(11) NOT NULL AUTO_INCREMENT,   `symbol` varchar(8) NOT NULL,   `name` varchar(100) DEFAULT NULL,   `currency` char(3) NOT NULL DEFAULT 'PLN',   `description` text DEFAULT NULL,   `address` text DEFAULT NULL,   `added` timestamp NULL DEFAULT current_timestamp(),   `added_by` int(11) NOT NULL,   PRIMARY KEY (`stor_id`),   UNIQUE KEY `name` (`name`),   KEY `index_storage_symbol` (`symbol`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `stordoc_item` (   `stordocitem_id` int(11) NOT NULL AUTO_INCREMENT,   `stordoc_id` int(11) NOT NULL,   `storprod_id` int(11) NOT NULL,   `quantity` decimal(12,4) NOT NULL,   `unit` varchar(50) NOT NULL,   `currency` char(3) DEFAULT NULL,   `price` decimal(12,4) DEFAULT NULL,   `isbrutto` tinyint(1) DEFAULT NULL,   `vatrate` decimal(6,4) DEFAULT NULL,   PRIMARY KEY (`stordocitem_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `storedoc` (   `stordoc_id` int(11) NOT NULL AUTO_INCREMENT,   `stor_id` int(11) NOT NULL,   `kontr_id` int(11) DEFAULT NULL,   `related_doc` varchar(50) DEFAULT NULL,   `numer` varchar(40) DEFAULT NULL,   `num_num` int(11) NOT NULL,   `num_rok_mies` int(11) NOT NULL,   `stordoc_type` int(11) NOT NULL,   `datawyst` date NOT NULL,   `currency` char(3) NOT NULL,   `added` timestamp NULL DEFAULT current_timestamp(),   `added_by` int(11) NOT NULL,   PRIMARY KEY (`stordoc_id`),   KEY `index_storedoc_num` (`stordoc_type`,`num_rok_mies`,`num_num`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `storedocnum` (   `num_id` int(11) NOT NULL AUTO_INCREMENT,   `stor_id` int(11) NOT NULL,   `stordoc_type` int(11) NOT NULL,   `rok_mies` int(11) NOT NULL,   `num` int(11) NOT NULL,   PRIMARY KEY (`num_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `storeprod` (   `storeprod_id` int(11) NOT NULL AUTO_INCREMENT,   `stor_id` int(11) NOT NULL,   `prod_id` int(11) NOT NULL,   `added` timestamp NULL DEFAULT current_timestamp(),   `added_by` int(11) NOT NULL,   `made` date DEFAULT NULL,   `expiry` date DEFAULT NULL,   `quantity` decimal(12,4) NOT NULL DEFAULT 0.0000,   `place` varchar(30) DEFAULT NULL,   `package` varchar(30) DEFAULT NULL,   `serialnum` varchar(50) DEFAULT NULL,   `comments` text DEFAULT NULL,   PRIMARY KEY (`storeprod_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `towar` (   `towar_id` int(11) NOT NULL AUTO_INCREMENT,   `symbol` varchar(20) DEFAULT NULL,   `nazwa` text NOT NULL,   `usluga` tinyint(1) NOT NULL DEFAULT 0,   `gtu` int(11) DEFAULT 0,   `pkwiu` varchar(15) DEFAULT NULL,   `jm` varchar(30) DEFAULT NULL,   `ilosc` float DEFAULT NULL,   `limit` float DEFAULT NULL,   `ukryty` tinyint(1) NOT NULL DEFAULT 0,   `data` date DEFAULT NULL,   PRIMARY KEY (`towar_id`),   KEY `towar_symbol` (`symbol`,`towar_id`),   KEY `towar_nazwa` (`nazwa`(50),`towar_id`),   KEY `towar_pkwiu` (`pkwiu`,`towar_id`),   KEY `towar_ilosc` (`ilosc`,`towar_id`),   KEY `towar_data` (`data`,`towar_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `towar_towgrupa` (   `towgr_id` int(11) NOT NULL,   `towar_id` int(11) NOT NULL,   `created` timestamp NULL DEFAULT current_timestamp(),   KEY `index_grupa_towar` (`towgr_id`,`towar_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `towgrupa` (   `towgr_id` int(11) NOT NULL AUTO_INCREMENT,   `rootgr_id` int(11) NOT NULL DEFAULT 0,   `nazwa` varchar(100) NOT NULL,   `created` timestamp NULL DEFAULT current_timestamp(),   `comments` text DEFAULT NULL,   PRIMARY KEY (`towgr_id`),   KEY `index_towgr_nazwa` (`nazwa`(50)) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `tow_cena` (   `cena_id` int(11) NOT NULL AUTO_INCREMENT,   `towar_id` int(11) NOT NULL,   `cena` decimal(12,4) NOT NULL,   `jestbrutto` tinyint(1) NOT NULL,   `waluta` char(3) NOT NULL,   `stawkavat` decimal(6,4) NOT NULL,   `opis` varchar(100) DEFAULT NULL,   PRIMARY KEY (`cena_id`),   KEY `cena_tow` (`towar_id`,`cena_id`),   KEY `cena_tow_wal` (`towar_id`,`waluta`,`cena_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `tow_nazwa` (   `towar_id` int(11) NOT NULL,   `jezyk` char(2) NOT NULL,   `nazwa` text NOT NULL,   PRIMARY KEY (`towar_id`,`jezyk`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `user` (   `user_id` int(11) unsigned NOT NULL AUTO_INCREMENT,   `lang_id` int(11) unsigned NOT NULL,   `pass` varchar(64) DEFAULT NULL,   `emailbox` varchar(100) DEFAULT NULL,   `phone` varchar(30) DEFAULT NULL,   `signature` varchar(400) DEFAULT NULL,   `firstname` varchar(30) NOT NULL,   `lastname` varchar(30) DEFAULT NULL,   `created` datetime NOT NULL,   `loggedin` datetime DEFAULT NULL,   `enabled` tinyint(1) NOT NULL,   PRIMARY KEY (`user_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `user_role` (   `role_id` int(11) unsigned NOT NULL,   `user_id` int(11) unsigned NOT NULL,   UNIQUE KEY `user_role_unique` (`role_id`,`user_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `uwaga` (   `uwaga_id` int(11) NOT NULL AUTO_INCREMENT,   `symbol` varchar(40) DEFAULT NULL,   `tekst` mediumtext NOT NULL,   `typ` int(11) NOT NULL,   PRIMARY KEY (`uwaga_id`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `vat` (   `stawka` decimal(6,4) NOT NULL,   `skrot` varchar(5) NOT NULL,   `opis` varchar(40) NOT NULL,   `enabled` tinyint(1) NOT NULL,   PRIMARY KEY (`stawka`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
CREATE TABLE `waluta` (   `oznaczenie` char(3) NOT NULL,   `nazwa` varchar(50) NOT NULL,   `symbol` varchar(40) NOT NULL,   `format` int(11) NOT NULL,   `negformat` int(11) NOT NULL,   `thousandsep` varchar(1) NOT NULL,   `decimalsep` varchar(1) NOT NULL,   PRIMARY KEY (`oznaczenie`),   KEY `waluta_nazwa` (`nazwa`,`oznaczenie`) ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_unicode_ci
INSERT INTO `dokument` (`dok_id`,`user_id`,`dok_typ`,`numer`,`num_num`,`num_rok_mies`,`datasprz`,`datawyst`,`termin`,`kontr_id`,`waluta`,`jezyk`,`dozaplaty`,`pozdozapl`,`waluta_b`,`dozaplaty_b`,`pozdozapl_b`,`data_dost_dok`,`fileblob`,`guid`) VALUES (1,1,30,'F/005/2019',5,201903,'2019-03-04','2019-03-05','2019-03-19',1,'PLN',0,123.45,0,NULL,NULL,NULL,'2019-03-05',X'789c0300000000','{6F9619FF-8B86-D011-B42D-00C04FC964FF}')
INSERT INTO `dokument` (`dok_id`,`user_id`,`dok_typ`,`numer`,`num_num`,`num_rok_mies`,`datasprz`,`datawyst`,`termin`,`kontr_id`,`waluta`,`jezyk`,`dozaplaty`,`pozdozapl`,`waluta_b`,`dozaplaty_b`,`pozdozapl_b`,`data_dost_dok`,`fileblob`,`guid`) VALUES (2,1,30,'F/006/2019',6,201903,'2019-03-06','2019-03-06',NULL,2,'EUR',2,10,10,NULL,NULL,NULL,'2019-03-06',NULL,'{7A9619FF-8B86-D011-B42D-00C04FC964FF}')
INSERT INTO `formaplatn` (`forma_id`,`bank_id`,`termin`,`zapl_cal`,`tekst`) VALUES (1,NULL,NULL,NULL,'gotówka')
INSERT INTO `formaplatn` (`forma_id`,`bank_id`,`termin`,`zapl_cal`,`tekst`) VALUES (2,NULL,NULL,NULL,'przelew')
INSERT INTO `formatplatnl` (`forma_id`,`jezyk`,`tekst`) VALUES (1,'DE','Bargeld')
INSERT INTO `formatplatnl` (`forma_id`,`jezyk`,`tekst`) VALUES (1,'EN','cash')
INSERT INTO `formatplatnl` (`forma_id`,`jezyk`,`tekst`) VALUES (1,'FR','espèces')
INSERT INTO `formatplatnl` (`forma_id`,`jezyk`,`tekst`) VALUES (2,'DE','Überweisung')
INSERT INTO `formatplatnl` (`forma_id`,`jezyk`,`tekst`) VALUES (2,'EN','transfer')
INSERT INTO `formatplatnl` (`forma_id`,`jezyk`,`tekst`) VALUES (2,'FR','virement')
INSERT INTO `jm` (`jm_id`,`tekst`) VALUES (1,'sztuka')
INSERT INTO `jm` (`jm_id`,`tekst`) VALUES (2,'kg')
INSERT INTO `jm` (`jm_id`,`tekst`) VALUES (3,'metr kwadr.')
INSERT INTO `jm` (`jm_id`,`tekst`) VALUES (4,'metr sześc.')
INSERT INTO `jm` (`jm_id`,`tekst`) VALUES (5,'tona')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (1,'DE','Stück')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (1,'EN','piece')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (1,'FR','pièce')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (1,'RU','штука')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (2,'FR','kg')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (2,'RU','килограмм')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (3,'DE','Quadratmeter')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (3,'EN','square meter')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (3,'FR','mètre carré')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (3,'RU','квадратный метр')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (4,'DE','Kubikmeter')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (4,'EN','cubic meter')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (4,'FR','mètre cube')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (4,'RU','кубометр')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (5,'DE','Tonne')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (5,'EN','ton')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (5,'FR','tonne')
INSERT INTO `jml` (`jm_id`,`jezyk`,`tekst`) VALUES (5,'RU','тонна')
INSERT INTO `kontrahent` (`kontr_id`,`symbol`,`nazwa`,`adres`,`kod`,`miejscowosc`,`kraj`,`nip`,`osoba`,`telefon`,`fax`,`email`,`konto`,`stronawww`,`rabat`,`data`,`termin`,`uwagi`) VALUES (1,'ŁĄKA','Łąka Sp. z o.o.','ul. Ćmielowska 5, 00-950 Warszawa',NULL,NULL,NULL,'5260250995',NULL,NULL,NULL,NULL,NULL,NULL,0.050000000000000003,'2019-01-10',14,NULL)
INSERT INTO `kontrahent` (`kontr_id`,`symbol`,`nazwa`,`adres`,`kod`,`miejscowosc`,`kraj`,`nip`,`osoba`,`telefon`,`fax`,`email`,`konto`,`stronawww`,`rabat`,`data`,`termin`,`uwagi`) VALUES (2,'Kowalski','Jan Kowalski','Kraków',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)
INSERT INTO `lang` (`lang_id`,`symb`,`englishname`,`nativename`) VALUES (1,'PL','Polish','Polski')
INSERT INTO `lang` (`lang_id`,`symb`,`englishname`,`nativename`) VALUES (2,'EN','English','English')
INSERT INTO `lang` (`lang_id`,`symb`,`englishname`,`nativename`) VALUES (3,'DE','German','Deutsch')
INSERT INTO `numer` (`num_id`,`symbol`,`opis`,`dok_typ`,`prefix`,`numer`,`size`,`sufix`,`reset_month`,`reset_year`,`last_month`,`last_year`,`last_month_num`) VALUES (1,'Faktura','Automatycznie utworzona numeracja',30,'F/',7,3,'/%Y',0,1,NULL,NULL,NULL)
INSERT INTO `payment` (`paym_id`,`paymenttype_id`,`user_id`,`doc_id`,`order_id`,`kontr_id`,`added`,`amount`,`currency`,`confirmed`,`confirmed_by`,`comments`) VALUES (1,2,1,1,NULL,1,'2019-03-07 10:00:00',123.45,'PLN',NULL,NULL,NULL)
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1,'Zarządzanie uprawnieniami','Pozwala decydować jakie uprawnienia otrzymują użytkownicy')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (2,'Przeglądanie użytkowników','Można przeglądać dane użytkowników')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (3,'Zarządzanie użytkownikami','Pozwala dodawać użytkowników, usuwać i zmieniać ich dane, hasła i ustawienia')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1000,'Tworzenie kontrahentów','Pozwala dopisywać nowych kontrahentów')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1001,'Przeglądanie dowolnych kontrahentów','Pozwala przeglądać dane wszystkich kontrahentów')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1002,'Edycja dowolnych kontrahentów','Pozwala zmieniać dane wszystkich kontrahentów')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1003,'Przeglądanie własnych kontrahentów','Pozwala przeglądać dane własnych kontrahentów')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1004,'Edycja własnych kontrahentów','Pozwala zmieniać dane własnych kontrahentów')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1010,'Tworzenie zamówień','Pozwala dodawać nowe zamówienia')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1011,'Przeglądanie dowolnych zamówień','Pozwala przeglądać wszystkie zamówienia')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1012,'Edycja dowolnych zamówień','Pozwala zmieniać dane wszystkich zamówień')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1013,'Przeglądanie własnych zamówień','Pozwala przeglądać wszystkie zamówienia')
INSERT INTO `permission` (`perm_id`,`title`,`description`) VALUES (1014,'Edycja własnych zamówień','Pozwala zmieniać dane własnych zamówień')
INSERT INTO `role` (`role_id`,`name`,`description`) VALUES (1,'Administrator',NULL)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (2,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (3,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1000,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1001,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1002,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1003,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1004,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1010,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1011,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1012,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1013,1)
INSERT INTO `role_permission` (`perm_id`,`role_id`) VALUES (1014,1)
INSERT INTO `settings` (`sett_id`,`name`,`description`,`type`,`value`) VALUES (1,'ManagerDbVersion',NULL,2,X'00000000')
INSERT INTO `settings` (`sett_id`,`name`,`description`,`type`,`value`) VALUES (2,'AppDbVersion',NULL,2,X'09000000')
INSERT INTO `towar` (`towar_id`,`symbol`,`nazwa`,`usluga`,`gtu`,`pkwiu`,`jm`,`ilosc`,`limit`,`ukryty`,`data`) VALUES (1,'ŻAR-1','Żarówka LED 10W',0,0,'27.40.15','szt.',12.5,2,0,'2019-03-01')
INSERT INTO `towar` (`towar_id`,`symbol`,`nazwa`,`usluga`,`gtu`,`pkwiu`,`jm`,`ilosc`,`limit`,`ukryty`,`data`) VALUES (2,'USŁ','Usługa montażu',0,0,NULL,'godz.',NULL,NULL,0,'2019-03-02')
INSERT INTO `user` (`user_id`,`lang_id`,`pass`,`emailbox`,`phone`,`signature`,`firstname`,`lastname`,`created`,`loggedin`,`enabled`) VALUES (1,1,NULL,NULL,NULL,NULL,'Administrator','','2027-01-04 17:16:41',NULL,1)
INSERT INTO `user_role` (`role_id`,`user_id`) VALUES (1,1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (-4,'OO','odwrotne obciążenie',1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (-3,'  ','bez rozliczania VAT',1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (-2,'NP','nie podlega opodatkowaniu',1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (-1,'ZW','zwolniony',1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (0,'0%','0%',1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (0.029999999999999999,'3%','3%',0)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (0.050000000000000003,'5%','5%',1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (0.070000000000000007,'7%','7%',0)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (0.080000000000000002,'8%','8%',1)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (0.22,'22%','22%',0)
INSERT INTO `vat` (`stawka`,`skrot`,`opis`,`enabled`) VALUES (0.23000000000000001,'23%','23%',1)
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('BYR','Rubel białoruski','Br',3,8,' ',',')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('CHF','Frank szwajcarski','fr.',2,2,' ','.')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('CZK','Korona czeska','Kč',3,8,' ',',')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('EUR','Euro','€',3,8,'.',',')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('GBP','Funt brytyjski','£',0,1,',','.')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('JPY','Jen','¥',0,1,',','.')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('PLN','Złoty polski','zł',3,8,' ',',')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('RUB','Rubel rosyjski','₽',3,8,' ',',')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('SEK','Korona szwedzka','kr',3,8,'.',',')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('UAH','Hrywna','₴',1,5,' ',',')
INSERT INTO `waluta` (`oznaczenie`,`nazwa`,`symbol`,`format`,`negformat`,`thousandsep`,`decimalsep`) VALUES ('USD','Dolar amerykański','$',0,0,'''','.')
