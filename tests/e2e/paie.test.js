// The payroll screen through the real interface: a month paid for the three
// pay types (rows, figures, stored payslips), a payslip and a preview printed,
// a payslip cancelled and the month paid again under a new number; an
// accountant sees no "Annuler" and a forged one is refused; a manager without
// the switch has neither module, a forged payment is refused and the money
// journal hides salary lines.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { demarrer, ouvrirModule, personne, connecter, evenementForge, AWA, HORLOGE_ESSAI } from './outils.js';

function montant(n) {
  return `${Math.abs(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F')} FCFA`;
}

// The program's month in Niamey (its clock starts at HORLOGE_ESSAI), YYYY-MM.
const MOIS = new Date(Date.parse(HORLOGE_ESSAI) + 3600_000).toISOString().slice(0, 7);
const ANNEE = MOIS.slice(0, 4);

const employe = (id, code, nom, typePaie, montantBase, uniteTache = '') => ({
  id, code, nom, poste: '', telephone: '', typePaie, montantBase, uniteTache, dateEntree: '2025-06-02',
  numeroCnss: '', actif: true, note: '',
});
const EMPLOYES = [
  employe('e-awa', 'EMP-0001', 'Awa Issa', 'mensuel', 100000),
  employe('e-moussa', 'EMP-0002', 'Moussa Diallo', 'journalier', 2500),
  employe('e-fatouma', 'EMP-0003', 'Fatouma Hamani', 'tache', 300, 'pièces cousues'),
];
function presences() {
  const p = {};
  for (let j = 1; j <= 12; j++) p[`e-moussa|${MOIS}-${String(j).padStart(2, '0')}`] = j > 10 ? 'demi' : 'present';
  return p;
}
const TACHES = [{ id: 't1', employeId: 'e-fatouma', date: `${MOIS}-02`, quantite: 40, note: '' }];
const AVANCES = [{
  id: 'a1', numero: `AVA-${ANNEE}-000001`, date: `${MOIS}-01T09:00:00.000Z`, employeId: 'e-awa', montant: 10000,
  mode: 'tranches', tranche: 2000, compteId: 'caisse', note: '', operationId: 'op-avance',
}];

async function chiffre(page, testid) {
  return (await page.getByTestId(testid).locator('strong').textContent()).trim();
}

describe('paie du propriétaire', () => {
  let k;
  before(async () => {
    k = await demarrer({
      hote: true,
      horloge: HORLOGE_ESSAI,
      cles: {
        'kobel-durim-utilisateurs-v1': [AWA],
        'kobel-durim-employes-v1': EMPLOYES,
        'kobel-durim-presences-v1': presences(),
        'kobel-durim-taches-v1': TACHES,
        'kobel-durim-avances-v1': AVANCES,
      },
    });
    await connecter(k.page, 'awa', '2222', { attendre: true });
  });
  after(async () => k?.fermer());

  test('un mois payé pour les trois façons de payer', async () => {
    const { page } = k;
    await ouvrirModule(page, 'paie');
    const ligne = (code) => page.getByTestId(`paie-${code}`);
    assert.match(await ligne('EMP-0001').textContent(), new RegExp(`mensuel.*2\u202F000 FCFA.*${montant(84729)}`));
    assert.match(await ligne('EMP-0002').textContent(), new RegExp(`11 j × 2500.*${montant(25785)}`));
    assert.match(await ligne('EMP-0003').textContent(), new RegExp(`40 pièces cousues × 300.*${montant(11256)}`));
    const attendus = [['EMP-0001', 'Awa Issa', 84729], ['EMP-0002', 'Moussa Diallo', 25785], ['EMP-0003', 'Fatouma Hamani', 11256]];
    for (const [code, nom, net] of attendus) {
      await ligne(code).getByRole('button', { name: 'Payer' }).click();
      await page.getByText(`✓ Salaire de ${nom} payé : ${montant(net)}`).waitFor();
      await ligne(code).getByText('Payé').waitFor();
    }
    assert.equal(await chiffre(page, 'masse-salariale'), montant(139500));
    assert.match(await page.getByTestId('masse-salariale').textContent(), /3 salaire\(s\) payé\(s\)/);
    assert.equal(await chiffre(page, 'charges-patronales'), montant(16400 + 4510 + 1968));
    const bulletins = JSON.parse(await k.lireCle('kobel-durim-bulletins-v1'));
    assert.deepEqual(bulletins.map((b) => [b.numero, b.periode, b.net, b.statut]).reverse(), [
      [`BUL-${ANNEE}-000001`, MOIS, 84729, 'paye'],
      [`BUL-${ANNEE}-000002`, MOIS, 25785, 'paye'],
      [`BUL-${ANNEE}-000003`, MOIS, 11256, 'paye'],
    ]);
    const ops = JSON.parse(await k.lireCle('kobel-durim-operations-v1'));
    assert.deepEqual(ops.map((o) => o.libelle).reverse(),
      [`Salaire ${MOIS} – Awa Issa`, `Salaire ${MOIS} – Moussa Diallo`, `Salaire ${MOIS} – Fatouma Hamani`]);
  });

  test('un bulletin et un aperçu imprimés', async () => {
    const { page } = k;
    await page.getByTestId('paie-EMP-0001').getByRole('button', { name: 'Bulletin' }).click();
    let ouvertures = [];
    for (let i = 0; i < 50 && ouvertures.length < 1; i++) {
      await page.waitForTimeout(100);
      ouvertures = await k.ouvertures();
    }
    assert.match(ouvertures[0].at(-1), new RegExp(`BUL-${ANNEE}-000001-\\d+-\\d+\\.html$`));
    const html = await readFile(ouvertures[0].at(-1), 'utf8');
    for (const t of ['BULLETIN DE PAIE', 'Awa Issa', 'Remboursement d&#39;avance', 'Net à payer', montant(84729)])
      assert.ok(html.includes(t), t);
    await page.getByRole('button', { name: 'Mois suivant' }).click();
    await page.getByTestId('paie-EMP-0001').getByRole('button', { name: 'Aperçu' }).click();
    for (let i = 0; i < 50 && ouvertures.length < 2; i++) {
      await page.waitForTimeout(100);
      ouvertures = await k.ouvertures();
    }
    assert.match(ouvertures[1].at(-1), /BUL-\d{4}-\d{2}-PROJET-\d+-\d+\.html$/);
    await page.getByRole('button', { name: 'Mois précédent' }).click();
  });

  test('annuler un bulletin puis repayer sous un nouveau numéro', async () => {
    const { page } = k;
    const ligne = page.getByTestId('paie-EMP-0002');
    await ligne.getByRole('button', { name: 'Annuler' }).click();
    const boite = page.getByRole('dialog', { name: "Motif de l'annulation" });
    await boite.getByRole('textbox').fill('jours mal notés');
    await boite.getByRole('button', { name: 'OK' }).click();
    await page.getByText('✓ Bulletin annulé').waitFor();
    await ligne.getByRole('button', { name: 'Payer' }).click();
    await page.getByText(`✓ Salaire de Moussa Diallo payé : ${montant(25785)}`).waitFor();
    const bulletins = JSON.parse(await k.lireCle('kobel-durim-bulletins-v1'));
    assert.equal(bulletins[0].numero, `BUL-${ANNEE}-000004`);
    assert.equal(bulletins.find((b) => b.numero === `BUL-${ANNEE}-000002`).statut, 'annule');
    const ops = JSON.parse(await k.lireCle('kobel-durim-operations-v1'));
    assert.equal(ops.find((o) => o.id === bulletins.find((b) => b.numero === `BUL-${ANNEE}-000002`).operationId).annulee, true);
    assert.match(await page.getByTestId('masse-salariale').textContent(), /3 salaire\(s\) payé\(s\)/);
  });

  test('les lignes payées et à payer tiennent dans leur carte, sans rien couper', async () => {
    const { page } = k;
    await page.getByRole('button', { name: 'Mois suivant' }).click();
    await page.getByTestId('paie-EMP-0001').getByRole('button', { name: 'Payer' }).click();  // a paid row beside unpaid ones
    await page.getByTestId('paie-EMP-0001').getByText('Payé').waitFor();
    try {
      for (const largeur of [1366, 1024]) {
        await page.setViewportSize({ width: largeur, height: 800 });
        const [defile, visible] = await page.getByTestId('lignes-paie').evaluate((c) => [c.scrollWidth, c.clientWidth]);
        assert.ok(defile <= visible, `${largeur} px : ${defile} > ${visible}`);
      }
    } finally {
      await page.setViewportSize({ width: 1440, height: 900 });
      await page.getByRole('button', { name: 'Mois précédent' }).click();
    }
  });
});

function clesRoles() {
  return {
    'kobel-durim-utilisateurs-v1': [
      AWA,
      personne('elodie', 'Élodie', 'Sow', 'Comptable', '3333'),
      personne('ibrahim', 'Ibrahim', 'Sani', 'Gérant', '4444'),
    ],
    'kobel-durim-employes-v1': EMPLOYES,
    'kobel-durim-bulletins-v1': [{
      id: 'b1', numero: `BUL-${ANNEE}-000001`, employeId: 'e-awa', periode: MOIS, base: 100000, detailBase: 'mensuel',
      primes: 0, brut: 100000, cnssSalarie: 5250, imposable: 94750, impot: 8021, avanceDeduite: 0, net: 86729,
      cnssEmployeur: 16400, coutEmployeur: 116400, retenirAbsences: false, statut: 'paye',
      payeLe: HORLOGE_ESSAI, compteId: 'caisse', operationId: 'op-salaire',
      jours: { presents: 0, absents: 0, demis: 0 },
    }],
    'kobel-durim-operations-v1': [{
      id: 'op-salaire', numero: `OPE-${ANNEE}-000001`, date: HORLOGE_ESSAI, type: 'salaire',
      compteId: 'caisse', montant: 86729, libelle: `Salaire ${MOIS} – Awa Issa`, employeId: 'e-awa', periode: MOIS,
      brut: 100000, avanceDeduite: 0, retenuesSociales: 13271, chargesPatronales: 16400, annulee: false,
    }],
  };
}

describe('paie du comptable', () => {
  let k;
  before(async () => {
    k = await demarrer({ cles: clesRoles(), horloge: HORLOGE_ESSAI });
  });
  after(async () => k?.fermer());

  test('le comptable ne voit aucun « Annuler » et une annulation forgée est refusée', async () => {
    const { page } = k;
    await connecter(page, 'elodie', '3333');
    await ouvrirModule(page, 'paie');
    await page.getByTestId('paie-EMP-0001').getByText('Payé').waitFor();
    assert.equal(await page.getByTestId('lignes-paie').getByRole('button', { name: 'Annuler' }).count(), 0);
    const r = await evenementForge(page, { action: 'paie.confirmer-annulation', cible: 'b1', valeur: 'forcé' });
    assert.deepEqual(r.effets.filter((e) => e.type === 'alerte').map((e) => e.message),
      ['Action refusée : votre rôle ne permet pas cette opération.']);
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-bulletins-v1'))[0].statut, 'paye');
  });

});

describe('paie du gérant sans l’interrupteur', () => {
  let k;
  before(async () => {
    k = await demarrer({ cles: clesRoles(), horloge: HORLOGE_ESSAI });
  });
  after(async () => k?.fermer());

  test('ni personnel ni paie, paiement forgé refusé, journal masqué', async () => {
    const { page } = k;
    await connecter(page, 'ibrahim', '4444');
    await page.locator('[data-module="finances"]').waitFor();
    assert.equal(await page.locator('[data-module="paie"]').count(), 0);
    assert.equal(await page.locator('[data-module="personnel"]').count(), 0);
    const r = await evenementForge(page, { action: 'paie.payer', cible: 'e-moussa', valeurs: { primes: '0' } });
    assert.ok(r.effets.some((e) => e.type === 'alerte' && /Action refusée/.test(e.message)));
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-bulletins-v1')).length, 1);
    await ouvrirModule(page, 'finances');
    const ligne = page.getByTestId('ligne-op:op-salaire');
    await ligne.waitFor();
    const texte = await ligne.textContent();
    assert.match(texte, /Salaire/);
    assert.doesNotMatch(texte, /Awa Issa/);
    assert.doesNotMatch(texte, /86\u202F729/);
  });
});

describe('paie du gérant avec l’interrupteur, puis sans', () => {
  let k;
  before(async () => {
    k = await demarrer({
      cles: { ...clesRoles(), 'kobel-durim-presences-v1': presences(), 'kobel-durim-taches-v1': TACHES,
        'kobel-durim-gerant-voit-salaires': 'oui' },
      horloge: HORLOGE_ESSAI,
    });
  });
  after(async () => k?.fermer());

  test('le gérant paie ; l’interrupteur décoché, la paie lui est refusée aussitôt', async () => {
    const { page } = k;
    await connecter(page, 'ibrahim', '4444', { attendre: true });
    await ouvrirModule(page, 'paie');
    const ligne = page.getByTestId('paie-EMP-0002');
    await ligne.getByRole('button', { name: 'Payer' }).click();
    await page.getByText(`✓ Salaire de Moussa Diallo payé : ${montant(25785)}`).waitFor();
    await ligne.getByText('Payé').waitFor();
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-bulletins-v1')).length, 2);
    // The owner unticks the switch.
    await page.getByRole('button', { name: 'Verrouiller' }).click();
    await connecter(page, 'awa', '2222', { attendre: true });
    await ouvrirModule(page, 'utilisateurs');
    await page.getByLabel('Le gérant peut voir les salaires').uncheck();
    for (let i = 0; i < 50 && (await k.lireCle('kobel-durim-gerant-voit-salaires')) !== 'non'; i++) await page.waitForTimeout(100);
    await page.getByRole('button', { name: 'Verrouiller' }).click();
    await connecter(page, 'ibrahim', '4444', { attendre: true });
    assert.equal(await page.locator('[data-module="paie"]').count(), 0);
    const r = await evenementForge(page, { action: 'paie.payer', cible: 'e-fatouma', valeurs: { primes: '0' } });
    assert.ok(r.effets.some((e) => e.type === 'alerte' && /Action refusée/.test(e.message)));
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-bulletins-v1')).length, 2);
  });
});
