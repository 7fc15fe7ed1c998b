// The PostgreSQL connection against a real server (run inside
// pg_virtualenv, which names it in PGHOST, PGPORT, PGUSER and PGPASSWORD).
#include "util/pg_db.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace tav {
namespace {

std::unique_ptr<PgDb> Connect(std::chrono::milliseconds busy = std::chrono::milliseconds(2000)) {
  PgDb::Options options;
  options.schema = "conn_test";
  options.busy_timeout = busy;
  std::unique_ptr<PgDb> db;
  const StoreStatus status = PgDb::Open("", options, &db);
  EXPECT_TRUE(status.ok()) << status.message();
  return db;
}

class PgDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = Connect();
    ASSERT_NE(db_, nullptr);
    const StoreStatus status =
        db_->ExecText("DROP SCHEMA IF EXISTS conn_test CASCADE; CREATE SCHEMA conn_test; "
                      "CREATE TABLE conn_test.t(id bigint PRIMARY KEY, name text, data bytea)");
    ASSERT_TRUE(status.ok()) << status.message();
  }
  std::unique_ptr<PgDb> db_;
};

TEST(PgDbParameters, AreRenumberedOutsideQuotesOnly) {
  EXPECT_EQ(PgDb::RenumberParameters("SELECT ?1, ?12 FROM t WHERE a = '?1' AND \"?2\" = ?"),
            "SELECT $1, $12 FROM t WHERE a = '?1' AND \"?2\" = $1");
}

TEST_F(PgDbTest, ValuesComeBackByteForByte) {
  const std::string blob("a\0b\xff\\x00'", 8);
  StoreStatus status;
  {
    SqlStatement insert = db_->Prepare("INSERT INTO t(id, name, data) VALUES(?1, ?2, ?3)", &status);
    ASSERT_TRUE(status.ok()) << status.message();
    const int64_t ids[] = {std::numeric_limits<int64_t>::min(), -1, 0,
                           std::numeric_limits<int64_t>::max()};
    for (int64_t id : ids) {
      insert.BindInt64(1, id);
      insert.BindText(2, "name \\ 'q' ü");
      if (id == 0) {
        insert.BindNull(3);
      } else {
        insert.BindBlob(3, id == -1 ? std::string() : blob);
      }
      ASSERT_TRUE(insert.Run().ok());
    }
  }
  SqlStatement select = db_->Prepare("SELECT id, name, data FROM t ORDER BY id", &status);
  std::vector<int64_t> seen;
  while (select.Step(&status)) {
    const int64_t id = select.ColumnInt64(0);
    seen.push_back(id);
    EXPECT_EQ(select.ColumnText(1), "name \\ 'q' ü");
    if (id == 0) {
      EXPECT_TRUE(select.ColumnIsNull(2));
    } else if (id == -1) {
      EXPECT_FALSE(select.ColumnIsNull(2));
      EXPECT_TRUE(select.ColumnBlob(2).empty());
    } else {
      EXPECT_EQ(select.ColumnBlob(2), blob);
    }
  }
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(seen, (std::vector<int64_t>{std::numeric_limits<int64_t>::min(), -1, 0,
                                        std::numeric_limits<int64_t>::max()}));
  // count(*) and max() answer as 64-bit integers.
  SqlStatement count = db_->Prepare("SELECT count(*), max(id) FROM t WHERE id < ?1", &status);
  count.BindInt64(1, 1);
  ASSERT_TRUE(count.Step(&status));
  EXPECT_EQ(count.ColumnInt64(0), 3);
  EXPECT_EQ(count.ColumnInt64(1), 0);
}

TEST_F(PgDbTest, AStatementMayRunWhileAnotherIsHalfRead) {
  ASSERT_TRUE(db_->ExecText("INSERT INTO conn_test.t(id) SELECT g FROM generate_series(1, 500) g").ok());
  StoreStatus status;
  SqlStatement outer = db_->Prepare("SELECT id FROM t ORDER BY id", &status);
  int64_t sum = 0;
  int rows = 0;
  while (outer.Step(&status)) {
    sum += outer.ColumnInt64(0);
    if (++rows == 10) {
      SqlStatement inner = db_->Prepare("SELECT count(*) FROM t", &status);
      ASSERT_TRUE(inner.Step(&status));
      EXPECT_EQ(inner.ColumnInt64(0), 500);
    }
  }
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(rows, 500);
  EXPECT_EQ(sum, 500 * 501 / 2);
  // A statement left half read does not block the next one.
  {
    SqlStatement abandoned = db_->Prepare("SELECT id FROM t ORDER BY id", &status);
    ASSERT_TRUE(abandoned.Step(&status));
  }
  SqlStatement again = db_->Prepare("SELECT id FROM t ORDER BY id", &status);
  ASSERT_TRUE(again.Step(&status));
  EXPECT_EQ(again.ColumnInt64(0), 1);
}

TEST_F(PgDbTest, AReusedBufferGetsTheStatementOfItsCurrentText) {
  ASSERT_TRUE(db_->ExecText("INSERT INTO conn_test.t(id, name) VALUES (1, 'one'), (2, 'two')").ok());
  StoreStatus status;
  char buffer[64];
  const auto name = [&](const char* sql) {
    std::strcpy(buffer, sql);
    SqlStatement stmt = db_->Prepare(buffer, &status);
    if (!stmt.Step(&status)) return std::string("<no row>");
    return std::string(stmt.ColumnText(0));
  };
  EXPECT_EQ(name("SELECT name FROM t WHERE id = 1"), "one");
  EXPECT_EQ(name("SELECT name FROM t WHERE id = 2"), "two");
  EXPECT_EQ(name("SELECT name FROM t WHERE id = 1"), "one");
  // A text with more parameters than the one the buffer held before.
  std::strcpy(buffer, "SELECT name FROM t WHERE id = ?1 OR id = ?2 ORDER BY id");
  SqlStatement two = db_->Prepare(buffer, &status);
  two.BindInt64(1, 2);
  two.BindInt64(2, 9);
  ASSERT_TRUE(two.Step(&status)) << status.message();
  EXPECT_EQ(two.ColumnText(0), "two");
}

TEST_F(PgDbTest, RollbackKeepsNothingAndWritersWaitOnlyWithinTheBusyTimeout) {
  ASSERT_TRUE(db_->BeginWrite().ok());
  ASSERT_TRUE(db_->Exec("INSERT INTO t(id) VALUES (1)").ok());
  db_->Rollback();
  StoreStatus status;
  SqlStatement count = db_->Prepare("SELECT count(*) FROM t", &status);
  ASSERT_TRUE(count.Step(&status));
  EXPECT_EQ(count.ColumnInt64(0), 0);
  count = SqlStatement();

  ASSERT_TRUE(db_->BeginWrite().ok());
  auto other = Connect(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  status = other->BeginWrite();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status.code(), StoreStatus::kBusy) << status.message();
  EXPECT_FALSE(other->InTransaction());
  EXPECT_LT(waited, std::chrono::seconds(3));
  db_->Rollback();
  EXPECT_TRUE(other->BeginWrite().ok());
  EXPECT_TRUE(other->Commit().ok());
}

TEST_F(PgDbTest, ALostConnectionIsMadeAgainAndStatementsArePreparedAgain) {
  StoreStatus status;
  {
    SqlStatement insert = db_->Prepare("INSERT INTO t(id) VALUES(?1)", &status);
    insert.BindInt64(1, 1);
    ASSERT_TRUE(insert.Run().ok());
  }
  auto killer = Connect();
  ASSERT_TRUE(killer
                  ->ExecText("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                             "WHERE pid <> pg_backend_pid() AND application_name = 'tavsecurity' "
                             "AND datname = current_database()")
                  .ok());
  // The statement in flight fails; the next transaction connects again.
  SqlStatement insert = db_->Prepare("INSERT INTO t(id) VALUES(?1)", &status);
  insert.BindInt64(1, 2);
  status = insert.Run();
  EXPECT_EQ(status.code(), StoreStatus::kUnavailable) << status.message();
  insert = SqlStatement();
  ASSERT_TRUE(db_->BeginWrite().ok());
  insert = db_->Prepare("INSERT INTO t(id) VALUES(?1)", &status);
  insert.BindInt64(1, 3);
  EXPECT_TRUE(insert.Run().ok());
  insert = SqlStatement();
  EXPECT_TRUE(db_->Commit().ok());
  SqlStatement count = db_->Prepare("SELECT count(*) FROM t", &status);
  ASSERT_TRUE(count.Step(&status));
  EXPECT_EQ(count.ColumnInt64(0), 2);
}

TEST(PgDbOpen, RefusesAPasswordInTheConnectionStringAndFailsFastWhenUnreachable) {
  std::unique_ptr<PgDb> db;
  StoreStatus status = PgDb::Open("host=localhost password=hunter2", PgDb::Options(), &db);
  EXPECT_EQ(status.code(), StoreStatus::kInvalid);
  EXPECT_EQ(status.message().find("hunter2"), std::string::npos) << status.message();
  EXPECT_NE(status.message().find("pgpass"), std::string::npos) << status.message();

  status = PgDb::Open("postgresql://u:hunter2@localhost/db", PgDb::Options(), &db);
  EXPECT_EQ(status.code(), StoreStatus::kInvalid);
  EXPECT_EQ(status.message().find("hunter2"), std::string::npos) << status.message();

  PgDb::Options options;
  options.connect_timeout = std::chrono::seconds(1);
  const auto start = std::chrono::steady_clock::now();
  status = PgDb::Open("host=127.0.0.1 port=1", options, &db);
  EXPECT_EQ(status.code(), StoreStatus::kUnavailable) << status.message();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace tav
